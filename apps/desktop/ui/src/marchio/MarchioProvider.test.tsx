import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { I18nProvider } from "../i18n/I18nProvider";
import { collegaPonte, scollegaPonte } from "../prova/ponteFinto";
import { BarraSuperiore } from "../shell/BarraSuperiore";
import { ThemeProvider, useTheme } from "../tema/ThemeProvider";
import { MarchioProvider, type Brand, type FonteMarchio } from "./MarchioProvider";

const radice = document.documentElement;
const LOGO = "data:image/png;base64,iVBORw0KGgo=";

function fonte(brand: () => Promise<Brand | null>, logo: () => Promise<string | null> = async () => null) {
  const chiamate = { brand: 0, logo: 0 };
  const f: FonteMarchio = {
    brand: () => (chiamate.brand++, brand()),
    logo: () => (chiamate.logo++, logo()),
  };
  return { f, chiamate };
}

let tema: ReturnType<typeof useTheme>;
function Sonda() {
  tema = useTheme();
  return null;
}

async function monta(f: FonteMarchio) {
  render(
    <ThemeProvider>
      <I18nProvider>
        <MarchioProvider fonte={f}>
          <Sonda />
          <BarraSuperiore onNavigate={() => {}} />
        </MarchioProvider>
      </I18nProvider>
    </ThemeProvider>,
  );
  // The brand arrives over a few answers.
  await act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });
}

beforeEach(() => {
  window.localStorage.clear();
  radice.removeAttribute("style");
  collegaPonte({ list_dictionaries: () => [] });
});

afterEach(() => {
  cleanup();
  scollegaPonte();
  vi.restoreAllMocks();
});

describe("the brand's colour", () => {
  it("replaces the violet and the gradient inline, in both themes", async () => {
    await monta(fonte(async () => ({ name: "Studio Alfa", color: "#A1b2C3" })).f);
    for (const preferenza of ["light", "dark"] as const) {
      act(() => tema.setPreference(preferenza));
      expect(radice.getAttribute("data-theme")).toBe(preferenza);
      expect(radice.style.getPropertyValue("--brand-violet")).toBe("#A1b2C3");
      expect(radice.style.getPropertyValue("--brand-gradient")).toBe("linear-gradient(135deg, #A1b2C3, #A1b2C3)");
    }
  });

  it.each(["#abc", "A1B2C3", "red", "#A1B2C3 ", "#A1B2C3FF", "rgb(1, 2, 3)"])(
    "%j leaves the theme's colours",
    async (color) => {
      await monta(fonte(async () => ({ name: "Studio Alfa", color })).f);
      expect(screen.getByText("Studio Alfa")).toBeTruthy();
      expect(radice.style.getPropertyValue("--brand-violet")).toBe("");
      expect(radice.style.getPropertyValue("--brand-gradient")).toBe("");
    },
  );
});

describe("the brand's wordmark", () => {
  it.each([
    { caso: "no brand", brand: async () => null, logoChiesto: 0 },
    { caso: "an empty name", brand: async () => ({ name: "", color: "#A1B2C3" }), logoChiesto: 0 },
    { caso: "the product's own name", brand: async () => ({ name: "Mirvessa", color: null }), logoChiesto: 1 },
    { caso: "a source that fails", brand: () => Promise.reject("Impostazioni non leggibili."), logoChiesto: 0 },
  ])("is the product's button with $caso", async ({ brand, logoChiesto }) => {
    const { f, chiamate } = fonte(brand, async () => LOGO);
    await monta(f);
    const pulsante = screen.getByTitle("https://mirvessa.it");
    expect(pulsante.tagName).toBe("BUTTON");
    expect(pulsante.textContent).toBe("Mirvessa");
    expect(pulsante.querySelector("img")?.getAttribute("width")).toBe("22");
    expect(chiamate.logo).toBe(logoChiesto);
  });

  it("is the brand's name without a logo when the logo cannot be had", async () => {
    const { f } = fonte(async () => ({ name: "Studio Alfa", color: null }), () => Promise.reject("Logo non disponibile."));
    await monta(f);
    const marchio = screen.getByTitle("Studio Alfa");
    expect(marchio.tagName).not.toBe("BUTTON");
    expect(marchio.textContent).toBe("Studio Alfa");
    expect(marchio.querySelector("img")).toBeNull();
    expect(screen.queryByTitle("https://mirvessa.it")).toBeNull();
  });

  it("shows the brand's logo beside its name", async () => {
    await monta(fonte(async () => ({ name: "Studio Alfa", color: null }), async () => LOGO).f);
    expect(screen.getByTitle("Studio Alfa").querySelector("img")?.getAttribute("src")).toBe(LOGO);
  });
});
