import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";

import { DialogoChiavi } from "./DialogoChiavi";
import type { StatoFornitore } from "./logica";
import { PonteFinto } from "./ponteFintoChat";

const fornitori = (...connessi: string[]): StatoFornitore[] =>
  [
    ["openai", "OpenAI"],
    ["anthropic", "Anthropic (Claude)"],
    ["google", "Google (Gemini)"],
  ].map(([codice, nome]) => ({ codice, nome, collegata: connessi.includes(codice), modelli_predefiniti: [] }));

function apri(stato: StatoFornitore[]) {
  const callback = { onChiudi: vi.fn(), onAggiornaStato: vi.fn(), onStato: vi.fn() };
  render(<DialogoChiavi stato={stato} {...callback} />);
  return callback;
}

const sezione = (nome: string) => within(screen.getByRole("region", { name: nome }));

afterEach(() => {
  cleanup();
  PonteFinto.stacca();
});

describe("the key dialog", () => {
  it("lists the providers in order with their state", () => {
    const ponte = new PonteFinto();
    apri(fornitori("anthropic"));
    expect(screen.getByRole("dialog", { name: "Collega i tuoi fornitori di intelligenza artificiale" })).toBeTruthy();
    const sezioni = screen.getAllByRole("region").map((s) => [s.querySelector("h3")?.textContent, s.querySelector(".chiavi-stato")?.textContent]);
    expect(sezioni).toEqual([
      ["OpenAI", "Non collegata"],
      ["Anthropic (Claude)", "Collegata"],
      ["Google (Gemini)", "Non collegata"],
    ]);
    expect(sezione("Anthropic (Claude)").getByText("Chiave salvata. Per sicurezza non viene mai mostrata.")).toBeTruthy();
    expect(sezione("Anthropic (Claude)").queryByLabelText(/Chiave API di/)).toBeNull();
    const campo = screen.getByLabelText("Chiave API di OpenAI") as HTMLInputElement;
    expect([campo.type, campo.getAttribute("autocomplete"), campo.getAttribute("spellcheck")]).toEqual([
      "password",
      "off",
      "false",
    ]);
    expect(document.activeElement).toBe(campo);
    expect(ponte.chiamate).toEqual([]);
  });

  it("gives the focus to the close button when every provider is connected", () => {
    new PonteFinto();
    apri(fornitori("openai", "anthropic", "google"));
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Chiudi" }));
  });

  it("sends the trimmed key, empties the field and asks for a fresh status", async () => {
    const ponte = new PonteFinto();
    let rispondi: (v: unknown) => void = () => {};
    ponte.comandi.ai_salva_chiave = () => new Promise((r) => (rispondi = r));
    const { onAggiornaStato } = apri(fornitori());
    const utente = userEvent.setup();
    const openai = sezione("OpenAI");
    const collega = openai.getByRole("button", { name: "Collega" }) as HTMLButtonElement;
    expect(collega.disabled).toBe(true);
    await utente.type(openai.getByLabelText("Chiave API di OpenAI"), "  sk-abc  {Enter}");
    expect(ponte.di("ai_salva_chiave")).toEqual([{ fornitore: "openai", chiave: "sk-abc" }]);
    expect((openai.getByRole("button", { name: "Verifico…" }) as HTMLButtonElement).disabled).toBe(true);
    rispondi({ codice: "openai", collegata: true, verificata: true, modelli: ["a"], avviso: null });
    expect(await openai.findByText("Chiave verificata.")).toBeTruthy();
    expect((openai.getByLabelText("Chiave API di OpenAI") as HTMLInputElement).value).toBe("");
    expect(onAggiornaStato).toHaveBeenCalledTimes(1);
  });

  it("shows the notice of a key saved without verification", async () => {
    const ponte = new PonteFinto();
    const avviso = "Chiave salvata ma non verificata: Il fornitore non è raggiungibile.";
    ponte.comandi.ai_salva_chiave = () => ({ codice: "google", collegata: true, verificata: false, modelli: [], avviso });
    apri(fornitori());
    fireEvent.change(screen.getByLabelText("Chiave API di Google (Gemini)"), { target: { value: "k" } });
    fireEvent.click(sezione("Google (Gemini)").getByRole("button", { name: "Collega" }));
    expect(await sezione("Google (Gemini)").findByText(avviso)).toBeTruthy();
  });

  it.each<[string, unknown, string]>([
    ["a text", "La chiave API non è valida.", "La chiave API non è valida."],
    ["an error", new Error("La chiave non può contenere spazi o a capo: incolla solo la chiave."), "La chiave non può contenere spazi o a capo: incolla solo la chiave."],
    ["anything else", { codice: 3 }, "Errore imprevisto."],
  ])("shows a failure given as %s in its own section", async (_caso, rifiuto, testo) => {
    const ponte = new PonteFinto();
    ponte.comandi.ai_salva_chiave = () => {
      throw rifiuto;
    };
    const { onAggiornaStato } = apri(fornitori());
    fireEvent.change(screen.getByLabelText("Chiave API di Anthropic (Claude)"), { target: { value: "k" } });
    fireEvent.click(sezione("Anthropic (Claude)").getByRole("button", { name: "Collega" }));
    expect((await sezione("Anthropic (Claude)").findByRole("alert")).textContent).toBe(testo);
    expect(sezione("OpenAI").queryByRole("alert")).toBeNull();
    expect((screen.getByLabelText("Chiave API di Anthropic (Claude)") as HTMLInputElement).value).toBe("k");
    expect(onAggiornaStato).not.toHaveBeenCalled();
  });

  it("does nothing with a blank key", () => {
    const ponte = new PonteFinto();
    apri(fornitori());
    fireEvent.change(screen.getByLabelText("Chiave API di OpenAI"), { target: { value: "   " } });
    fireEvent.submit(screen.getByLabelText("Chiave API di OpenAI"));
    expect(ponte.chiamate).toEqual([]);
  });

  it("removes a key and hands over the new list", async () => {
    const ponte = new PonteFinto();
    const nuova = fornitori();
    ponte.comandi.ai_rimuovi_chiave = () => nuova;
    const { onStato } = apri(fornitori("openai"));
    fireEvent.click(screen.getByRole("button", { name: "Rimuovi chiave" }));
    await waitFor(() => expect(onStato).toHaveBeenCalledWith(nuova));
    expect(ponte.di("ai_rimuovi_chiave")).toEqual([{ fornitore: "openai" }]);
  });

  it("shows a failed removal in its section", async () => {
    const ponte = new PonteFinto();
    ponte.comandi.ai_rimuovi_chiave = () => {
      throw "Archivio delle chiavi non scrivibile.";
    };
    const { onStato } = apri(fornitori("openai"));
    fireEvent.click(screen.getByRole("button", { name: "Rimuovi chiave" }));
    expect((await sezione("OpenAI").findByRole("alert")).textContent).toBe("Archivio delle chiavi non scrivibile.");
    expect(onStato).not.toHaveBeenCalled();
  });

  it.each<[string, () => void]>([
    ["Chiudi", () => fireEvent.click(screen.getByRole("button", { name: "Chiudi" }))],
    ["Escape", () => fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" })],
    ["a click outside", () => fireEvent.mouseDown(document.querySelector(".chiavi-sfondo")!)],
  ])("closes with %s", (_caso, azione) => {
    new PonteFinto();
    const { onChiudi } = apri(fornitori());
    fireEvent.mouseDown(screen.getByRole("dialog"));
    expect(onChiudi).not.toHaveBeenCalled();
    azione();
    expect(onChiudi).toHaveBeenCalledTimes(1);
  });
});
