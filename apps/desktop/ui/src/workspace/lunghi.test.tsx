// Long documents in the workspace: the two views drawn a slice at a time, the drawer's rows drawn
// only around the part in sight, the lines that say a detection or a protection is running, and
// a long paste into the editor.
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ambienteDiProva } from "../prova/ambiente";
import { entita, ponteFinto, rendiWorkspace, riassunto } from "./uscite/prova";
import type { DetectedEntity } from "./tipi";

ambienteDiProva();

// A letter of `righe` lines, each naming one person (ASCII: byte offsets are string positions),
// and its findings. Long enough that its views are drawn in slices.
function lettera(righe: number) {
  let testo = "";
  const entities: DetectedEntity[] = [];
  for (let i = 0; i < righe; ++i) {
    const nome = `Rossi${String(i).padStart(4, "0")}`;
    const riga = `Il sig. ${nome} abita in via Roma, ${i}; scrive spesso.\n`;
    const inizio = testo.length + riga.indexOf(nome);
    entities.push(entita(`e${i}`, "NomeCompleto", { original_value: nome, start: inizio, end: inizio + nome.length }));
    testo += riga;
  }
  return { testo, entities };
}

const rilevamento = (entities: DetectedEntity[]) => ({
  entities,
  ner_ran: false,
  ner_error: null,
  ner_model: null,
  ner_license: null,
  dictionaries_used: [],
  coverage: null,
});

// A promise the test settles when it wants.
function inSospeso<T>() {
  let risolvi!: (valore: T) => void;
  const promessa = new Promise<T>((r) => (risolvi = r));
  return { promessa, risolvi };
}

describe("a long highlighted view", () => {
  it("is busy until the last slice is drawn, then holds every mark in order and the whole text", async () => {
    ponteFinto();
    // Over the size that is cut into pieces after the render, and over one slice of segments.
    const { testo, entities } = lettera(2500);
    expect(testo.length).toBeGreaterThan(100_000);
    rendiWorkspace({ documento: { originalText: testo }, analisi: { entities } });
    const vista = document.querySelector(".vista-evidenziata")!;
    expect(vista.getAttribute("aria-busy")).toBe("true");
    await waitFor(() => expect(vista.querySelectorAll(".highlight-entity").length).toBeGreaterThan(0));
    await waitFor(() => expect(vista.getAttribute("aria-busy")).toBeNull(), { timeout: 20_000 });
    const marchi = [...vista.querySelectorAll(".highlight-entity")];
    expect(marchi.map((m) => m.getAttribute("data-entity-id"))).toEqual(entities.map((e) => e.id));
    expect(marchi.map((m) => m.textContent)).toEqual(entities.map((e) => e.original_value));
    expect(vista.textContent).toBe(testo);
  });

  it("rings only the selected finding and keeps its marks through a decision in the drawer", async () => {
    ponteFinto();
    const { testo, entities } = lettera(2500);
    rendiWorkspace({ documento: { originalText: testo }, analisi: { entities } });
    const vista = document.querySelector(".vista-evidenziata")!;
    await waitFor(() => expect(vista.getAttribute("aria-busy")).toBeNull(), { timeout: 20_000 });
    const prima = vista.querySelector('[data-entity-id="e0"]');
    fireEvent.click(screen.getByRole("button", { name: "Vedi elementi scansionati" }));
    fireEvent.click(screen.getByRole("button", { name: "Mostra dettagli" }));
    const riga = document.querySelector<HTMLElement>(".scanned-row")!;
    fireEvent.click(riga);
    expect([...vista.querySelectorAll(".selezionata")].map((m) => m.getAttribute("data-entity-id"))).toEqual(["e0"]);
    fireEvent.click(within(riga).getByRole("button", { name: "Ignora" }));
    // The view is not drawn again for a decision: the same mark, no slice to wait for.
    expect(vista.getAttribute("aria-busy")).toBeNull();
    expect(vista.querySelector('[data-entity-id="e0"]')).toBe(prima);
    expect(vista.querySelectorAll(".highlight-entity")).toHaveLength(entities.length);
  });

  it("is busy again after an edit of the text until it is drawn for the new text", async () => {
    ponteFinto();
    // The editor's pieces in sight, as on a page (jsdom lays nothing out).
    vi.spyOn(HTMLElement.prototype, "getClientRects").mockReturnValue([new DOMRect(0, 0, 100, 100)] as unknown as DOMRectList);
    const { testo, entities } = lettera(2500);
    rendiWorkspace({ documento: { originalText: testo }, analisi: { entities } });
    const vista = document.querySelector(".vista-evidenziata")!;
    await waitFor(() => expect(vista.getAttribute("aria-busy")).toBeNull(), { timeout: 20_000 });
    // The text is long enough for the editor in pieces: the edit is a paste at its start.
    const editor = screen.getByRole("textbox", { name: "Testo originale" });
    act(() => {
      editor.focus();
      getSelection()!.collapse(editor.firstElementChild!.firstChild!, 0);
      const incolla = new Event("paste", { bubbles: true, cancelable: true });
      Object.defineProperty(incolla, "clipboardData", { value: { getData: () => "Oggetto: lettera\n" } });
      editor.dispatchEvent(incolla);
    });
    expect((editor as HTMLElement & { value: string }).value).toBe(`Oggetto: lettera\n${testo}`);
    expect(vista.getAttribute("aria-busy")).toBe("true");
    await waitFor(() => expect(vista.getAttribute("aria-busy")).toBeNull(), { timeout: 20_000 });
    // The marks stay where the last detection put them, in the new text.
    expect(vista.textContent!.startsWith("Oggetto:Rossi0000")).toBe(true);
    expect(vista.querySelectorAll(".highlight-entity")).toHaveLength(entities.length);
  });
});

describe("a long protected view", () => {
  it("ends with every placeholder a chip and the whole text, marking the characters still in clear", async () => {
    ponteFinto();
    const righe = Array.from({ length: 1500 }, (_, i) => `Scrive [PERSONA_${i + 1}] da [CITTA_1], ${i}.`);
    const protetto = righe.join("\n");
    // The digits "1499" of the last line, still in clear by the final check.
    const fine = protetto.length - 1;
    const rilievo = { category: "Numero", value: "1499", start: fine - 4, end: fine, severity: "Alto" };
    rendiWorkspace({
      documento: { originalText: "Mario Rossi" },
      protezione: { protectedText: protetto },
      controllo: {
        leakScanResult: riassunto({ blocked: true, risk: "Alto", findings: [rilievo] }),
        statoControllo: "bloccato",
      },
    });
    const vista = document.querySelector(".vista-protetta")!;
    await waitFor(() => expect(vista.getAttribute("aria-busy")).toBeNull(), { timeout: 20_000 });
    expect(vista.querySelectorAll(".placeholder-chip")).toHaveLength(3000);
    expect([...vista.querySelectorAll(".carattere-a-rischio")].map((m) => m.textContent).join("")).toBe("1499");
    expect(vista.textContent).toBe(protetto);
  });
});

describe("the drawer's rows of a long list", () => {
  // Rows 40 pixels high in a scroller 400 pixels high, the table starting 100 pixels down it.
  function misure() {
    const scorso = { px: 0 };
    vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
      const top = this.tagName === "TBODY" ? 100 - scorso.px : 0;
      const height = this.tagName === "TR" ? 40 : 0;
      return { top, height, bottom: top + height, left: 0, right: 0, width: 0, x: 0, y: top, toJSON: () => ({}) };
    });
    return scorso;
  }

  function apri(quante: number) {
    ponteFinto();
    rendiWorkspace({ analisi: { entities: Array.from({ length: quante }, (_, i) => entita(`e${i}`, "Email")) } });
    fireEvent.click(screen.getByRole("button", { name: "Vedi elementi scansionati" }));
    fireEvent.click(screen.getByRole("button", { name: "Mostra dettagli" }));
    const scorritore = document.querySelector<HTMLElement>(".cassetto-dettagli")!;
    return scorritore;
  }

  const disegnate = () => [...document.querySelectorAll(".scanned-row td:first-child")].map((c) => c.textContent);
  const altezzaNascosta = () =>
    [...document.querySelectorAll<HTMLElement>(".righe-non-disegnate td")].reduce((a, c) => a + parseFloat(c.style.height), 0);

  it.each([
    [150, 150],
    [3, 3],
  ])("draws all %i rows of a list that short", (quante, attese) => {
    misure();
    apri(quante);
    expect(disegnate()).toHaveLength(attese);
    expect(document.querySelectorAll(".righe-non-disegnate")).toHaveLength(0);
  });

  it("draws the rows in sight of a long list, in order, and keeps the height of those it does not draw", () => {
    const scorso = misure();
    const scorritore = apri(500);
    Object.defineProperty(scorritore, "clientHeight", { configurable: true, value: 400 });
    Object.defineProperty(scorritore, "scrollTop", { configurable: true, get: () => scorso.px });
    for (const px of [0, 8000, 100 + 490 * 40]) {
      scorso.px = px;
      act(() => {
        fireEvent.scroll(scorritore);
      });
      const righe = disegnate();
      // The rows from the one at the top of the sight to the one at its bottom are there.
      const prima = Math.max(0, Math.floor((px - 100) / 40));
      for (let i = prima; i < Math.min(500, prima + 10); ++i) expect(righe).toContain(`e${i}`);
      expect(righe.length).toBeLessThan(100);
      const da = Number(righe[0]!.slice(1));
      expect(righe).toEqual(Array.from({ length: righe.length }, (_, k) => `e${da + k}`));
      expect(altezzaNascosta() + righe.length * 40).toBe(500 * 40);
    }
  });
});

describe("a running detection or protection", () => {
  it("says that the text is being analysed until the detection answers", async () => {
    const risposta = inSospeso<unknown>();
    ponteFinto({ detect_entities: () => risposta.promessa });
    rendiWorkspace({ documento: { originalText: "Mario Rossi" } });
    fireEvent.click(screen.getByRole("button", { name: "Rileva dati sensibili" }));
    expect(screen.getByText("Analisi in corso…").getAttribute("role")).toBe("status");
    await act(async () => risposta.risolvi(rilevamento([entita("e1", "NomeCompleto")])));
    expect(screen.queryByText("Analisi in corso…")).toBeNull();
  });

  it("says that the text is being protected until the protection answers, then the final check says it runs", async () => {
    const protezione = inSospeso<unknown>();
    const controllo = inSospeso<unknown>();
    ponteFinto({ protect_text: () => protezione.promessa, scan_leak: () => controllo.promessa });
    const rossi = entita("e1", "NomeCompleto", { original_value: "Rossi", start: 6, end: 11 });
    rendiWorkspace({
      documento: { originalText: "Mario Rossi" },
      analisi: { entities: [rossi], lastDetectedText: "Mario Rossi" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Proteggi testo" }));
    expect(screen.getByText("Protezione in corso…")).toBeTruthy();
    await act(async () => protezione.risolvi({ protected_text: "Mario [PERSONA_1]", session_id: null, mapping_cifrato: null }));
    expect(screen.queryByText("Protezione in corso…")).toBeNull();
    expect(screen.getByText("Controllo finale in corso.")).toBeTruthy();
    await act(async () => controllo.risolvi(riassunto()));
    expect(screen.queryByText("Controllo finale in corso.")).toBeNull();
  });

  it("stops saying it when the detection fails", async () => {
    ponteFinto({
      detect_entities: () => {
        throw new Error("rotto");
      },
    });
    rendiWorkspace({ documento: { originalText: "Mario Rossi" } });
    fireEvent.click(screen.getByRole("button", { name: "Rileva dati sensibili" }));
    expect(await screen.findByText("Errore durante il rilevamento. Riprova.")).toBeTruthy();
    expect(screen.queryByText("Analisi in corso…")).toBeNull();
  });
});

describe("a long paste into the editor", () => {
  const incolla = (area: HTMLTextAreaElement, testo: string) => {
    const evento = new Event("paste", { bubbles: true, cancelable: true });
    Object.defineProperty(evento, "clipboardData", { value: { getData: () => testo } });
    act(() => {
      area.dispatchEvent(evento);
    });
    return evento;
  };

  it("replaces the selection with the pasted text, its line ends as the editor's, the caret after it", () => {
    ponteFinto();
    rendiWorkspace({ documento: { originalText: "Inizio [qui] fine" } });
    const area = screen.getByRole("textbox", { name: "Testo originale" }) as HTMLTextAreaElement;
    area.setSelectionRange(7, 12);
    const lungo = "riga\r\n".repeat(3000) + "ultima\rriga";
    const evento = incolla(area, lungo);
    const inserito = "riga\n".repeat(3000) + "ultima\nriga";
    expect(evento.defaultPrevented).toBe(true);
    expect(area.value).toBe(`Inizio ${inserito} fine`);
    expect([area.selectionStart, area.selectionEnd]).toEqual([7 + inserito.length, 7 + inserito.length]);
  });

  it("leaves a short paste to the editor itself", () => {
    ponteFinto();
    rendiWorkspace({ documento: { originalText: "Inizio" } });
    const area = screen.getByRole("textbox", { name: "Testo originale" }) as HTMLTextAreaElement;
    const evento = incolla(area, " Mario Rossi");
    expect(evento.defaultPrevented).toBe(false);
    expect(area.value).toBe("Inizio");
  });
});

describe("the editor of a long text", () => {
  // jsdom lays nothing out: as a page would, the editor has a box, and every piece is in sight.
  beforeEach(() => {
    vi.spyOn(HTMLElement.prototype, "getClientRects").mockReturnValue([new DOMRect(0, 0, 100, 100)] as unknown as DOMRectList);
  });
  afterEach(() => {
    vi.restoreAllMocks();
  });
  // Lines each naming one supplier, long enough for the editor in pieces.
  const lungo = Array.from(
    { length: 1500 },
    (_, i) => `Riga ${String(i).padStart(4, "0")}: fornitore Acme${i} Srl di Milano.\n`,
  ).join("");
  const editor = () => screen.getByRole("textbox", { name: "Testo originale" }) as HTMLElement & { value: string };
  const chiedi = (inputType: string, data: string | null = null) =>
    act(() => {
      editor().dispatchEvent(new InputEvent("beforeinput", { inputType, data, bubbles: true, cancelable: true }));
    });
  // Selects [da, a) of the editor's text through its pieces, as the page's selection.
  const seleziona = (da: number, a: number) => {
    const punto = (i: number): [Node, number] => {
      for (const pezzo of editor().children) {
        const n = pezzo.firstChild as Text;
        if (i <= n.data.length && (i < n.data.length || pezzo === editor().lastElementChild)) return [n, i];
        i -= n.data.length;
      }
      throw new Error("fuori dal testo");
    };
    act(() => {
      getSelection()!.setBaseAndExtent(...punto(da), ...punto(a));
      document.dispatchEvent(new Event("selectionchange"));
    });
  };

  it("takes a long paste from the text area, focused with the caret after it, and edits from there", async () => {
    const ponte = ponteFinto({ detect_entities: () => rilevamento([]) });
    rendiWorkspace({ documento: { originalText: "Inizio  fine" } });
    const area = screen.getByRole("textbox", { name: "Testo originale" }) as HTMLTextAreaElement;
    area.setSelectionRange(7, 7);
    const evento = new Event("paste", { bubbles: true, cancelable: true });
    Object.defineProperty(evento, "clipboardData", { value: { getData: () => lungo } });
    act(() => {
      area.dispatchEvent(evento);
    });
    expect(editor().tagName).toBe("DIV");
    expect(editor().children.length).toBeGreaterThan(1);
    expect(document.activeElement).toBe(editor());
    expect(editor().value).toBe(`Inizio ${lungo} fine`);
    chiedi("insertText", "X");
    chiedi("insertParagraph");
    const atteso = `Inizio ${lungo}X\n fine`;
    expect(editor().value).toBe(atteso);
    fireEvent.click(screen.getByRole("button", { name: "Rileva dati sensibili" }));
    await waitFor(() => expect(ponte.di("detect_entities")).toHaveLength(1));
    expect((ponte.di("detect_entities")[0] as { text: string }).text).toBe(atteso);
  });

  it("sends exactly the selected characters, for the obscure action", async () => {
    const ponte = ponteFinto({
      add_vocabulary_term: () => ({}),
      detect_entities: () => rilevamento([]),
    });
    rendiWorkspace({ documento: { originalText: lungo } });
    const da = lungo.indexOf("Acme1234 Srl");
    seleziona(da, da + "Acme1234 Srl".length);
    fireEvent.change(screen.getByRole("combobox", { name: "Che tipo di dato è" }), { target: { value: "Azienda" } });
    fireEvent.click(screen.getByRole("button", { name: /Oscura selezione/ }));
    await waitFor(() => expect(ponte.di("add_vocabulary_term")).toHaveLength(1));
    expect((ponte.di("add_vocabulary_term")[0] as { voce: { termine: string } }).voce.termine).toBe("Acme1234 Srl");
  });

  it("goes back to the text area when everything is deleted, focused, with the placeholder", () => {
    ponteFinto();
    rendiWorkspace({ documento: { originalText: lungo } });
    act(() => editor().focus());
    seleziona(0, lungo.length);
    chiedi("deleteContentBackward");
    const area = editor() as unknown as HTMLTextAreaElement;
    expect(area.tagName).toBe("TEXTAREA");
    expect(area.value).toBe("");
    expect(area.placeholder).toBe("Incolla o scrivi qui il testo da proteggere...");
    expect(document.activeElement).toBe(area);
  });
});
