import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

import { ambienteDiProva } from "../../prova/ambiente";
import { entita, ponteFinto, PROTETTO_APERTO, rendiWorkspace, riassunto } from "../uscite/prova";

ambienteDiProva();

const rilevamento = { ner_ran: true, ner_error: null, ner_model: "m", ner_license: "l", dictionaries_used: [], coverage: null };

describe("highlighted view", () => {
  it("marks exactly the finding in a text with accents, the selected one ringed", () => {
    ponteFinto();
    const rossi = entita("e-rossi", "NomeCompleto", { original_value: "Rossi", start: 7, end: 12 });
    rendiWorkspace({
      documento: { originalText: "Caffè Rossi" },
      analisi: { entities: [rossi], selectedEntityId: "e-rossi" },
    });
    const marchi = document.querySelectorAll(".vista-evidenziata .highlight-entity");
    expect([...marchi].map((m) => m.textContent)).toEqual(["Rossi"]);
    expect(marchi[0].getAttribute("data-entity-id")).toBe("e-rossi");
    expect(marchi[0].classList.contains("gruppo-persona")).toBe(true);
    expect(marchi[0].classList.contains("selezionata")).toBe(true);
    expect(document.querySelector(".vista-evidenziata")!.textContent).toBe("Caffè Rossi");
  });

  it("shows the legend of the seven groups in their order, also without findings", () => {
    ponteFinto();
    rendiWorkspace({ documento: { originalText: "ciao" } });
    expect(document.querySelector(".vista-evidenziata")).toBeNull();
    expect([...document.querySelectorAll(".voce-legenda")].map((v) => v.textContent)).toEqual([
      "Persona",
      "Contatto",
      "Finanziario",
      "Azienda",
      "Documento",
      "Luogo",
      "Altro",
    ]);
  });
});

describe("protected view", () => {
  const rilievo = (start: number, end: number) => ({ category: "Telefono", value: "12345678", start, end, severity: "Alto" });
  it("marks the characters still in clear and makes placeholders chips in their colours", () => {
    ponteFinto();
    rendiWorkspace(PROTETTO_APERTO, {
      protezione: { protectedText: "è [PERSONA_1] 12345678 [EMAIL_1]" },
      controllo: {
        leakScanResult: riassunto({ blocked: true, risk: "Alto", findings: [rilievo(15, 23)] }),
        statoControllo: "bloccato",
      },
    });
    const rischio = [...document.querySelectorAll(".vista-protetta .carattere-a-rischio")].map((m) => m.textContent);
    expect(rischio.join("")).toBe("12345678");
    const chip = [...document.querySelectorAll(".placeholder-chip")];
    expect(chip.map((c) => [c.textContent, c.className])).toEqual([
      ["[PERSONA_1]", "placeholder-chip gruppo-altro"],
      ["[EMAIL_1]", "placeholder-chip gruppo-contatto"],
    ]);
  });

  it("marks nothing for a finding without a place", () => {
    ponteFinto();
    rendiWorkspace(PROTETTO_APERTO, {
      protezione: { protectedText: "è [PERSONA_1] 12345678" },
      controllo: { leakScanResult: riassunto({ blocked: true, risk: "Alto", findings: [rilievo(0, 0)] }) },
    });
    expect(document.querySelectorAll(".carattere-a-rischio")).toHaveLength(0);
  });

  it("keeps the selection when the selected text holds a placeholder, takes it otherwise", async () => {
    ponteFinto({ add_vocabulary_term: () => ({}), detect_entities: () => ({ ...rilevamento, entities: [] }) });
    rendiWorkspace(PROTETTO_APERTO, {
      protezione: { protectedText: "Scrive [PERSONA_1] da Roma" },
      vista: { selectionText: "prima" },
    });
    const vista = document.querySelector(".vista-protetta")!;
    const prima = vista.firstChild!.firstChild!; // "Scrive "
    const dopo = vista.lastChild!.firstChild!; // " da Roma"
    const seleziona = (fine: Node, a: number) => {
      const range = document.createRange();
      range.setStart(prima, 0);
      range.setEnd(fine, a);
      window.getSelection()!.removeAllRanges();
      window.getSelection()!.addRange(range);
      fireEvent.mouseUp(vista);
    };
    const oscura = async (termine: string) => {
      fireEvent.click(screen.getByRole("button", { name: /Oscura selezione/ }));
      expect(await screen.findByText(`Oscurato e imparato: "${termine}"`)).toBeTruthy();
    };
    seleziona(dopo, 3);
    await oscura("prima");
    seleziona(prima, 7);
    await oscura("Scrive");
  });
});

describe("Oscura selezione", () => {
  const seleziona = (testo: string, parte: string) => {
    const editor = screen.getByRole("textbox", { name: "Testo originale" }) as HTMLTextAreaElement;
    const da = testo.indexOf(parte);
    editor.setSelectionRange(da, da + parte.length);
    fireEvent.select(editor);
  };

  it("learns the trimmed selection with the chosen category, then detects again", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const testo = "Fornitore: Acme Srl , Milano";
    const ponte = ponteFinto({
      add_vocabulary_term: () => ({}),
      detect_entities: () => ({ ...rilevamento, entities: [] }),
    });
    rendiWorkspace({ documento: { originalText: testo } });
    seleziona(testo, " Acme Srl ");
    fireEvent.change(screen.getByRole("combobox", { name: "Che tipo di dato è" }), { target: { value: "Azienda" } });
    fireEvent.click(screen.getByRole("button", { name: /Oscura selezione/ }));
    expect(await screen.findByText('Oscurato e imparato: "Acme Srl"')).toBeTruthy();
    await waitFor(() => expect(ponte.di("detect_entities")).toHaveLength(1));
    expect(ponte.di("add_vocabulary_term")).toEqual([
      {
        voce: {
          termine: "Acme Srl",
          alias: [],
          categoria: "Azienda",
          lingua: "it",
          priorita: 10,
          note: null,
          parola_intera: true,
          provenienza: "DaRevisione",
        },
      },
    ]);
    expect(screen.getByRole("button", { name: /Oscura selezione/ })).toHaveProperty("disabled", true);
    await act(() => vi.advanceTimersByTimeAsync(4100));
    expect(screen.queryByText('Oscurato e imparato: "Acme Srl"')).toBeNull();
  });

  it("only detects again for a term the vocabulary already holds", async () => {
    const testo = "Acme Srl";
    const ponte = ponteFinto({
      list_vocabulary: () => ({ schema_version: 1, voci: [{ id: "v1", termine: "Acme Srl" }] }),
      detect_entities: () => ({ ...rilevamento, entities: [] }),
    });
    rendiWorkspace({ documento: { originalText: testo } });
    await waitFor(() => expect(ponte.di("list_vocabulary")).toHaveLength(1));
    seleziona(testo, "Acme Srl");
    fireEvent.click(screen.getByRole("button", { name: /Oscura selezione/ }));
    await waitFor(() => expect(ponte.di("detect_entities")).toHaveLength(1));
    expect(ponte.di("add_vocabulary_term")).toEqual([]);
  });

  it("shows the back end's refusal and does not detect", async () => {
    const rifiuto = "il termine 'Acme Srl' è già presente nel vocabolario";
    const ponte = ponteFinto({
      add_vocabulary_term: () => {
        throw new Error(rifiuto);
      },
      detect_entities: () => ({ ...rilevamento, entities: [] }),
    });
    rendiWorkspace({ documento: { originalText: "Acme Srl" } });
    seleziona("Acme Srl", "Acme Srl");
    fireEvent.click(screen.getByRole("button", { name: /Oscura selezione/ }));
    expect((await screen.findByRole("alert")).textContent).toBe(rifiuto);
    expect(ponte.di("detect_entities")).toEqual([]);
    expect(console.error).toHaveBeenCalledWith("Errore aggiungendo al vocabolario:", rifiuto);
  });
});
