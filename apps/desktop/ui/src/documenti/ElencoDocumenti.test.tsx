import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { I18nProvider } from "../i18n/I18nProvider";
import { documentoSalvato } from "../prova/dati";
import { ElencoDocumenti, type PropsElenco } from "./ElencoDocumenti";
import type { StoredDocument } from "./tipiDocumenti";

afterEach(() => {
  cleanup();
  localStorage.clear();
});

function doc(id: string, campi: Partial<StoredDocument> = {}): StoredDocument {
  return documentoSalvato({
    id,
    nome: `Documento ${id}`,
    creato_il: "2025-03-05T09:07:44.123Z",
    modificato_il: "2025-03-05T09:07:44.123Z",
    num_pagine: 2,
    ...campi,
  });
}

function mostra(props: Partial<PropsElenco> = {}) {
  const tutte: PropsElenco = {
    documenti: [doc("d1"), doc("d2", { nome: "Verbale" })],
    apertoId: null,
    disponibile: true,
    keySource: "keychain",
    salvataggio: false,
    nonSalvate: false,
    onApri: vi.fn(),
    onSalva: vi.fn(),
    onRinomina: vi.fn(),
    onElimina: vi.fn(),
    ...props,
  };
  render(
    <I18nProvider>
      <ElencoDocumenti {...tutte} />
    </I18nProvider>,
  );
  return tutte;
}

function voce(nome: string): HTMLElement {
  return screen.getByText(nome).closest("li") as HTMLElement;
}

function salva(): HTMLButtonElement {
  return screen.getByRole("button", { name: /Salva documento|Salvataggio/ }) as HTMLButtonElement;
}

describe("the document list", () => {
  it("shows each entry's name, status, language, pages and dictionaries", () => {
    mostra({
      documenti: [
        doc("d1", { stato: "InRevisione", num_pagine: 1, pagine_stimate: true, dizionari: ["sanita", "legale"], modificato_il: "non è una data" }),
      ],
    });
    const riga = voce("Documento d1");
    expect(within(riga).getByText("In revisione")).toBeTruthy();
    expect(within(riga).getByText("non è una data")).toBeTruthy();
    expect(within(riga).getByText("IT")).toBeTruthy();
    expect(within(riga).getByText("1 pagine (stimate)")).toBeTruthy();
    expect(within(riga).getAllByText(/sanita|legale/).map((e) => e.textContent)).toEqual(["sanita", "legale"]);
  });

  it("marks the open document as the current one", () => {
    mostra({ apertoId: "d2" });
    expect(voce("Verbale").classList.contains("attiva")).toBe(true);
    expect(screen.getByText("Verbale").closest("[aria-current]")?.getAttribute("aria-current")).toBe("true");
    expect(screen.getByText("Documento d1").closest("[aria-current]")).toBeNull();
  });

  it("opens an entry on a click, but not from its own buttons", () => {
    const props = mostra();
    fireEvent.click(screen.getByText("Verbale"));
    expect(props.onApri).toHaveBeenCalledWith("d2");
    fireEvent.click(within(voce("Documento d1")).getByRole("button", { name: "Elimina" }));
    expect(props.onElimina).toHaveBeenCalledWith("d1");
    expect(props.onApri).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["Enter", " Verbale 2 ", (campo: HTMLElement) => fireEvent.keyDown(campo, { key: "Enter" }), ["d2", "Verbale 2"]],
    ["leaving the field", "Nuovo nome", (campo: HTMLElement) => fireEvent.blur(campo), ["d2", "Nuovo nome"]],
    ["an unchanged name", "Verbale", (campo: HTMLElement) => fireEvent.keyDown(campo, { key: "Enter" }), ["d2", "Verbale"]],
  ])("renames on %s, trimmed", (_caso, testo, conferma, attesi) => {
    const props = mostra();
    fireEvent.click(within(voce("Verbale")).getByRole("button", { name: "Rinomina" }));
    const campo = screen.getByDisplayValue("Verbale") as HTMLInputElement;
    expect(document.activeElement).toBe(campo);
    expect([campo.selectionStart, campo.selectionEnd]).toEqual([0, "Verbale".length]);
    fireEvent.change(campo, { target: { value: testo } });
    conferma(campo);
    expect(props.onRinomina).toHaveBeenCalledTimes(1);
    expect(props.onRinomina).toHaveBeenCalledWith(...attesi);
    expect(props.onApri).not.toHaveBeenCalled();
  });

  it.each([
    ["blanks", "   ", "Enter"],
    ["Escape", "Altro", "Escape"],
  ])("cancels with %s, without a call", (_caso, testo, tasto) => {
    const props = mostra();
    fireEvent.click(within(voce("Verbale")).getByRole("button", { name: "Rinomina" }));
    const campo = screen.getByDisplayValue("Verbale");
    fireEvent.change(campo, { target: { value: testo } });
    fireEvent.keyDown(campo, { key: tasto });
    expect(props.onRinomina).not.toHaveBeenCalled();
    expect(screen.getByText("Verbale")).toBeTruthy();
    expect(screen.queryByRole("textbox")).toBeNull();
  });

  it("disables every rename button while a name is being edited", () => {
    mostra();
    fireEvent.click(within(voce("Verbale")).getByRole("button", { name: "Rinomina" }));
    const pulsanti = screen.getAllByRole("button", { name: "Rinomina" }) as HTMLButtonElement[];
    expect(pulsanti.map((p) => p.disabled)).toEqual([true, true]);
  });

  it.each([
    ["ready", { disponibile: true, salvataggio: false }, "Salva documento", false],
    ["saving", { disponibile: true, salvataggio: true }, "Salvataggio...", true],
    ["without storage", { disponibile: false, salvataggio: false }, "Salva documento", true],
  ])("has its save button %s", (_caso, props, testo, disabilitato) => {
    const tutte = mostra(props);
    expect([salva().textContent, salva().title, salva().disabled]).toEqual([testo, testo, disabilitato]);
    fireEvent.click(salva());
    expect(tutte.onSalva).toHaveBeenCalledTimes(disabilitato ? 0 : 1);
  });

  it.each([
    ["file-locale", true, ["Chiave su file locale (keychain di sistema non disponibile)"]],
    ["keychain", true, ["La chiave non lascia questo dispositivo e non è recuperabile."]],
    ["nessuna", false, ["Archivio locale non disponibile: il lavoro non verrà salvato."]],
  ])("with the key source %s shows its notes", (keySource, disponibile, testi) => {
    mostra({ keySource, disponibile });
    const note = [...document.body.querySelectorAll(".documenti-chiave, .documenti-avviso")].map((e) => e.textContent);
    expect(note).toEqual(testi);
  });

  it("shows the line about stored documents that could not be read beside the list", () => {
    mostra({ illeggibili: "Un documento salvato non si legge e non compare nell'elenco: «d9»" });
    const avviso = document.body.querySelector(".documenti-illeggibili");
    expect(avviso?.textContent).toBe(
      "Alcuni documenti salvati sono danneggiati e non compaiono nell'elenco. Un documento salvato non si legge e non compare nell'elenco: «d9»",
    );
    expect(voce("Verbale")).toBeTruthy();
  });

  it("shows the unsaved flag and the empty state", () => {
    mostra({ documenti: [], nonSalvate: true });
    expect(screen.getByText("Modifiche non salvate")).toBeTruthy();
    expect(screen.getByText("Nessun documento salvato")).toBeTruthy();
    expect(screen.getByText("I documenti salvati restano cifrati su questo dispositivo.")).toBeTruthy();
  });
});
