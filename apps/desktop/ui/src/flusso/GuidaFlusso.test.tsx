import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";

import { I18nProvider } from "../i18n/I18nProvider";
import { GuidaFlusso } from "./GuidaFlusso";

const CHIAVE = "mirvessa.flusso.chiuso";

afterEach(() => {
  cleanup();
  localStorage.clear();
});

function mostra() {
  const { container } = render(
    <I18nProvider>
      <GuidaFlusso />
    </I18nProvider>,
  );
  return container.querySelector("details") as HTMLDetailsElement;
}

function alterna(guida: HTMLDetailsElement) {
  guida.open = !guida.open;
  fireEvent(guida, new Event("toggle"));
}

describe("the guide", () => {
  it("shows its three numbered steps and the paragraph", () => {
    mostra();
    expect(screen.getByText("Cosa fare adesso")).toBeTruthy();
    expect(screen.getAllByRole("listitem").map((li) => li.textContent?.slice(0, 14))).toEqual([
      "Copia il testo",
      "Incollalo nel ",
      "Quando l'AI ti",
    ]);
    expect(screen.getByText(/I segnaposto come \[PERSONA_1\]/)).toBeTruthy();
  });

  it("closed in one run starts closed in the next, and opening it removes the key", () => {
    const prima = mostra();
    expect(prima.open).toBe(true);
    alterna(prima);
    expect(localStorage.getItem(CHIAVE)).toBe("1");
    cleanup();
    const seconda = mostra();
    expect(seconda.open).toBe(false);
    alterna(seconda);
    expect(localStorage.getItem(CHIAVE)).toBeNull();
  });
});
