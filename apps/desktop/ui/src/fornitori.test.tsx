import { act, cleanup, render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { I18nProvider, useI18n, useT } from "./i18n/I18nProvider";
import { useMarchio } from "./marchio/MarchioProvider";
import { CHIAVI } from "./memoriaLocale";
import { ThemeProvider, useTheme } from "./tema/ThemeProvider";

// The system's colour scheme as the page sees it through matchMedia, switchable by the test.
function emulaSchema(chiaro: boolean) {
  const ascoltatori = new Set<(evento: { matches: boolean }) => void>();
  let corrente = chiaro;
  window.matchMedia = ((media: string) => ({
    media,
    get matches() {
      return corrente;
    },
    addEventListener: (_: string, f: (evento: { matches: boolean }) => void) => ascoltatori.add(f),
    removeEventListener: (_: string, f: (evento: { matches: boolean }) => void) => ascoltatori.delete(f),
  })) as unknown as typeof window.matchMedia;
  return {
    ascoltatori,
    cambia(nuovo: boolean) {
      corrente = nuovo;
      act(() => ascoltatori.forEach((f) => f({ matches: nuovo })));
    },
  };
}

let temaCorrente: ReturnType<typeof useTheme>;
let linguaCorrente: ReturnType<typeof useI18n>;

function Sonda() {
  temaCorrente = useTheme();
  linguaCorrente = useI18n();
  return <span>{useT().shell.glossary}</span>;
}

function monta() {
  render(
    <ThemeProvider>
      <I18nProvider>
        <Sonda />
      </I18nProvider>
    </ThemeProvider>,
  );
}

const radice = document.documentElement;

beforeEach(() => {
  window.localStorage.clear();
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("ThemeProvider", () => {
  const casi: { salvato: string | null; preferenza: string; tema: string }[] = [
    { salvato: "blue", preferenza: "auto", tema: "dark" },
    { salvato: "Light", preferenza: "auto", tema: "dark" },
    { salvato: "", preferenza: "auto", tema: "dark" },
    { salvato: null, preferenza: "auto", tema: "dark" },
    { salvato: "light", preferenza: "light", tema: "light" },
    { salvato: "dark", preferenza: "dark", tema: "dark" },
    { salvato: "auto", preferenza: "auto", tema: "dark" },
  ];
  it.each(casi)("reads the stored $salvato as $preferenza", ({ salvato, preferenza, tema }) => {
    emulaSchema(false);
    if (salvato !== null) window.localStorage.setItem(CHIAVI.tema, salvato);
    monta();
    expect(temaCorrente.preference).toBe(preferenza);
    expect(radice.getAttribute("data-theme")).toBe(tema);
  });

  it("follows the system's scheme at once while auto holds, and stops once dark is chosen", () => {
    const schema = emulaSchema(false);
    monta();
    expect(radice.getAttribute("data-theme")).toBe("dark");
    schema.cambia(true);
    expect(radice.getAttribute("data-theme")).toBe("light");
    expect(temaCorrente.resolvedTheme).toBe("light");

    act(() => temaCorrente.setPreference("dark"));
    expect(window.localStorage.getItem(CHIAVI.tema)).toBe("dark");
    expect(schema.ascoltatori.size).toBe(0);
    schema.cambia(true);
    expect(radice.getAttribute("data-theme")).toBe("dark");
  });
});

describe("I18nProvider", () => {
  it.each([
    { salvato: "fr", lingua: "it", testo: "Glossario esteso" },
    { salvato: "EN", lingua: "it", testo: "Glossario esteso" },
    { salvato: null, lingua: "it", testo: "Glossario esteso" },
    { salvato: "en", lingua: "en", testo: "Extended glossary" },
  ])("reads the stored $salvato as $lingua", ({ salvato, lingua, testo }) => {
    emulaSchema(false);
    if (salvato !== null) window.localStorage.setItem(CHIAVI.lingua, salvato);
    monta();
    expect(linguaCorrente.uiLanguage).toBe(lingua);
    expect(radice.getAttribute("lang")).toBe(lingua);
    expect(screen.getByText(testo)).toBeTruthy();
  });

  it("switches the catalogue at once and stores the language", () => {
    emulaSchema(false);
    monta();
    act(() => linguaCorrente.setUiLanguage("en"));
    expect(screen.getByText("Extended glossary")).toBeTruthy();
    expect(radice.getAttribute("lang")).toBe("en");
    expect(window.localStorage.getItem(CHIAVI.lingua)).toBe("en");
  });
});

describe("a local storage that throws", () => {
  it("gives the defaults, and changes hold for the run only", () => {
    emulaSchema(true);
    window.localStorage.setItem(CHIAVI.tema, "dark");
    window.localStorage.setItem(CHIAVI.lingua, "en");
    const rifiuta = () => {
      throw new DOMException("accesso negato", "SecurityError");
    };
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(rifiuta);
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(rifiuta);
    monta();
    expect([temaCorrente.preference, linguaCorrente.uiLanguage]).toEqual(["auto", "it"]);
    expect(radice.getAttribute("data-theme")).toBe("light");

    act(() => {
      temaCorrente.setPreference("dark");
      linguaCorrente.setUiLanguage("en");
    });
    expect(radice.getAttribute("data-theme")).toBe("dark");
    expect(screen.getByText("Extended glossary")).toBeTruthy();
    vi.restoreAllMocks();
    expect(window.localStorage.getItem(CHIAVI.tema)).toBe("dark");
    expect(window.localStorage.getItem(CHIAVI.lingua)).toBe("en");
  });
});

describe("the accessors outside their providers", () => {
  const casi: { nome: string; usa: () => unknown; messaggio: string }[] = [
    { nome: "useTheme", usa: useTheme, messaggio: "useTheme deve essere usato dentro un ThemeProvider" },
    { nome: "useI18n", usa: useI18n, messaggio: "useI18n deve essere usato dentro un I18nProvider" },
    { nome: "useT", usa: useT, messaggio: "useI18n deve essere usato dentro un I18nProvider" },
    { nome: "useMarchio", usa: useMarchio, messaggio: "useMarchio va usato dentro MarchioProvider" },
  ];
  it.each(casi)("$nome throws its message", ({ usa, messaggio }) => {
    function Fuori(): ReactNode {
      usa();
      return null;
    }
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Fuori />)).toThrow(messaggio);
  });
});
