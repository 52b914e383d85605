// The long text's editor in pieces: how a text is cut, how offsets go to and from the page's
// points, and the contract of its edits (the whole new text sent after each) and selections.
import { afterEach, describe, expect, it } from "vitest";

import { PezziEditor, modificaPer, tagliaTesto } from "./editorLungo";

// Pieces of about 10 characters, so that short texts span many.
const TAGLIA = 10;

function righe(n: number, larghezza = 6) {
  let testo = "";
  for (let i = 0; i < n; ++i) testo += `r${String(i).padStart(larghezza - 1, "0")}\n`;
  return testo;
}

// The pieces as the page holds them: the editor's text read back from its elements, and the rules
// every cut keeps.
function controllaPezzi(e: PezziEditor) {
  const testi = e.elementi.map((el) => el.textContent ?? "");
  expect(testi.join("")).toBe(e.testo);
  expect((e.radice as HTMLElement & { value: string }).value).toBe(e.testo);
  expect([...e.radice.children]).toEqual(e.elementi);
  testi.forEach((t, i) => {
    if (i < testi.length - 1) expect(t.endsWith("\n") && t.length > 0, `pezzo ${i}: ${JSON.stringify(t)}`).toBe(true);
    else expect(t.endsWith("\n")).toBe(false);
    expect(e.elementi[i].querySelector("br") !== null).toBe(t === "");
  });
}

function nuovoEditor(testo: string) {
  const radice = document.createElement("div");
  radice.contentEditable = "true";
  document.body.append(radice);
  // jsdom lays nothing out: as a page would, the editor has a box, and every piece is in sight.
  radice.getClientRects = () => [new DOMRect(0, 0, 100, 100)] as unknown as DOMRectList;
  const e = new PezziEditor(radice, testo, TAGLIA);
  e.aggiorna();
  const cambi: string[] = [];
  const selezioni: string[] = [];
  e.attacca({ cambia: (t) => cambi.push(t), seleziona: (t) => selezioni.push(t) });
  return { e, radice, cambi, selezioni };
}

afterEach(() => {
  document.body.replaceChildren();
});

describe("cutting a text into pieces", () => {
  it.each([
    { testo: "", pezzi: [""] },
    { testo: "breve", pezzi: ["breve"] },
    { testo: "breve\n", pezzi: ["breve\n", ""] },
    { testo: "riga lunga senza a capo alcuno", pezzi: ["riga lunga senza a capo alcuno"] },
    { testo: "0123456789\nabc\n", pezzi: ["0123456789\n", "abc\n", ""] },
    { testo: "012345678\n0123456789abc\nx", pezzi: ["012345678\n", "0123456789abc\n", "x"] },
    { testo: "a\nb\nc\nd\ne\nf\ng\nh", pezzi: ["a\nb\nc\nd\ne\n", "f\ng\nh"] },
  ])("$testo", ({ testo, pezzi }) => {
    expect(tagliaTesto(testo, true, TAGLIA)).toEqual(pezzi);
  });

  it("gives a middle text no closing piece", () => {
    expect(tagliaTesto("0123456789\nab\n", false, TAGLIA)).toEqual(["0123456789\n", "ab\n"]);
    expect(tagliaTesto("", false, TAGLIA)).toEqual([]);
  });
});

describe("offsets through the pieces", () => {
  it.each([righe(12), righe(12).slice(0, -1), "senza a capo ma più lungo di un pezzo", "\n\n\n\n\n\n\n\n\n\n\n\n"])(
    "every offset goes to a point and back: %j",
    (testo) => {
      const { e } = nuovoEditor(testo);
      controllaPezzi(e);
      for (let i = 0; i <= testo.length; ++i) {
        const [nodo, offset] = e.puntoDi(i);
        expect(e.posizioneDi(nodo, offset)).toBe(i);
      }
    },
  );

  it("reads points on the pieces' elements and on the editor itself", () => {
    const { e, radice } = nuovoEditor(righe(6));
    const [primo, secondo] = e.elementi;
    expect(e.posizioneDi(radice, 0)).toBe(0);
    expect(e.posizioneDi(radice, 1)).toBe(primo.textContent!.length);
    expect(e.posizioneDi(radice, e.elementi.length)).toBe(e.testo.length);
    expect(e.posizioneDi(secondo, 0)).toBe(primo.textContent!.length);
    expect(e.posizioneDi(secondo, 1)).toBe(primo.textContent!.length + secondo.textContent!.length);
    expect(e.posizioneDi(document.body, 0)).toBeNull();
  });
});

describe("setting the text", () => {
  const base = righe(12);
  it.each([
    { nome: "typing at the start", nuovo: "x" + base },
    { nome: "typing in the middle", nuovo: base.slice(0, 30) + "xyz" + base.slice(30) },
    { nome: "typing at the end", nuovo: base + "fine" },
    { nome: "a line break at the end", nuovo: base.slice(0, -1) },
    { nome: "a deletion across pieces", nuovo: base.slice(0, 5) + base.slice(50) },
    { nome: "the line break between two pieces removed", nuovo: base.slice(0, 13) + base.slice(14) },
    { nome: "everything deleted", nuovo: "" },
    { nome: "a long insertion", nuovo: base.slice(0, 20) + righe(30, 8) + base.slice(20) },
    { nome: "another text", nuovo: "tutt'altro\ntesto" },
  ])("$nome", ({ nuovo }) => {
    const { e, radice, cambi } = nuovoEditor(base);
    const intatto = e.elementi[e.elementi.length - 2];
    e.imposta(nuovo);
    expect(e.testo).toBe(nuovo);
    controllaPezzi(e);
    expect(cambi).toEqual([]);
    // Pieces away from the change keep their elements.
    if (nuovo.endsWith(base.slice(-20))) expect(radice.contains(intatto)).toBe(true);
  });

  it("keeps the element of a piece that stays one", () => {
    const { e } = nuovoEditor(righe(6));
    const prima = e.elementi;
    e.imposta(e.testo.slice(0, 3) + "x" + e.testo.slice(3));
    expect(e.elementi).toEqual(prima);
  });
});

// An edit as the engine asks it: the selection set, then its beforeinput.
function chiedi(e: PezziEditor, da: number, a: number, inputType: string, data: string | null = null) {
  e.selezionaIntervallo(da, a);
  const evento = new InputEvent("beforeinput", { inputType, data, cancelable: true, bubbles: true });
  e.radice.dispatchEvent(evento);
  return evento;
}

function conAppunti(tipo: string, testo = "") {
  const dati = new Map<string, string>([["text/plain", testo]]);
  const evento = new Event(tipo, { cancelable: true, bubbles: true });
  Object.defineProperty(evento, "clipboardData", {
    value: { getData: (f: string) => dati.get(f) ?? "", setData: (f: string, v: string) => dati.set(f, v) },
  });
  return { evento, dati };
}

describe("edits of the user", () => {
  const base = righe(12);
  it.each([
    { nome: "a character typed in the middle", da: 8, a: 8, tipo: "insertText", data: "x", atteso: [8, 8, "x"] },
    { nome: "typed over a selection across pieces", da: 5, a: 40, tipo: "insertText", data: "x", atteso: [5, 40, "x"] },
    { nome: "Enter", da: 3, a: 3, tipo: "insertParagraph", data: null, atteso: [3, 3, "\n"] },
    { nome: "Backspace at the start of a piece", da: 14, a: 14, tipo: "deleteContentBackward", data: null, atteso: [13, 14, ""] },
    { nome: "Delete at the end of a piece", da: 13, a: 13, tipo: "deleteContentForward", data: null, atteso: [13, 14, ""] },
    { nome: "Backspace over a selection", da: 2, a: 60, tipo: "deleteContentBackward", data: null, atteso: [2, 60, ""] },
    { nome: "everything deleted", da: 0, a: base.length, tipo: "deleteContentBackward", data: null, atteso: [0, base.length, ""] },
    { nome: "Backspace at the start", da: 0, a: 0, tipo: "deleteContentBackward", data: null, atteso: null },
    { nome: "Delete at the end", da: base.length, a: base.length, tipo: "deleteContentForward", data: null, atteso: null },
  ])("$nome", ({ da, a, tipo, data, atteso }) => {
    const { e, cambi } = nuovoEditor(base);
    const evento = chiedi(e, da, a, tipo, data);
    expect(evento.defaultPrevented).toBe(true);
    if (atteso === null) {
      expect(cambi).toEqual([]);
      return;
    }
    const [x, y, messo] = atteso as [number, number, string];
    const nuovo = base.slice(0, x) + messo + base.slice(y);
    expect(cambi).toEqual([nuovo]);
    expect(e.testo).toBe(nuovo);
    controllaPezzi(e);
    expect(e.selezione()).toEqual([x + messo.length, x + messo.length]);
  });

  it("deletes a character of two code units whole", () => {
    const { e, cambi } = nuovoEditor("a😀b\n" + base);
    chiedi(e, 3, 3, "deleteContentBackward");
    expect(cambi).toEqual(["ab\n" + base]);
  });

  it("pastes over the selection with the line ends as the editor keeps them, caret after", () => {
    const { e, cambi } = nuovoEditor(base);
    e.selezionaIntervallo(4, 30);
    const { evento } = conAppunti("paste", "uno\r\ndue\rtre\n");
    e.radice.dispatchEvent(evento);
    expect(evento.defaultPrevented).toBe(true);
    expect(cambi).toEqual([base.slice(0, 4) + "uno\ndue\ntre\n" + base.slice(30)]);
    expect(e.selezione()).toEqual([16, 16]);
    controllaPezzi(e);
  });

  it("leaves the selection to a paste that holds no text", () => {
    const { e, cambi } = nuovoEditor(base);
    e.selezionaIntervallo(4, 30);
    e.radice.dispatchEvent(conAppunti("paste", "").evento);
    expect(cambi).toEqual([]);
    expect(e.selezione()).toEqual([4, 30]);
  });

  it("lets no selection be dragged out of it", () => {
    const { e, cambi } = nuovoEditor(base);
    e.selezionaIntervallo(5, 33);
    const trascina = new Event("dragstart", { bubbles: true, cancelable: true });
    e.radice.firstChild!.dispatchEvent(trascina);
    expect(trascina.defaultPrevented).toBe(true);
    expect(cambi).toEqual([]);
  });

  it("copies and cuts exactly the selected characters", () => {
    const { e, cambi } = nuovoEditor(base);
    e.selezionaIntervallo(5, 33);
    const copia = conAppunti("copy");
    e.radice.dispatchEvent(copia.evento);
    expect(copia.dati.get("text/plain")).toBe(base.slice(5, 33));
    expect(cambi).toEqual([]);
    const taglia = conAppunti("cut");
    e.radice.dispatchEvent(taglia.evento);
    expect(taglia.dati.get("text/plain")).toBe(base.slice(5, 33));
    expect(cambi).toEqual([base.slice(0, 5) + base.slice(33)]);
  });

  it("sends the selected characters, across pieces, once per selection", () => {
    const { e, selezioni } = nuovoEditor(base);
    e.selezionaIntervallo(3, 45);
    document.dispatchEvent(new Event("selectionchange"));
    document.dispatchEvent(new Event("selectionchange"));
    e.selezionaIntervallo(7, 7);
    document.dispatchEvent(new Event("selectionchange"));
    expect(selezioni).toEqual([base.slice(3, 45), ""]);
  });

  it.each([
    { nome: "typing", passi: [[6, 6, "insertText", "a"], [7, 7, "insertText", "b"]], dopo: "r00000ab\n" },
    { nome: "Backspace", passi: [[6, 6, "deleteContentBackward"], [5, 5, "deleteContentBackward"]], dopo: "r000\nr" },
    { nome: "Delete", passi: [[3, 3, "deleteContentForward"], [3, 3, "deleteContentForward"]], dopo: "r000\nr" },
  ])("undoes a run of $nome as one step", ({ passi, dopo }) => {
    const { e } = nuovoEditor(base);
    for (const [da, a, tipo, dati] of passi as [number, number, string, string?][]) chiedi(e, da, a, tipo, dati ?? null);
    expect(e.testo.slice(0, dopo.length)).toBe(dopo);
    e.radice.dispatchEvent(new KeyboardEvent("keydown", { key: "z", ctrlKey: true, cancelable: true }));
    expect(e.testo).toBe(base);
  });

  it("undoes a paste and the typing before it as two steps, and redoes them", () => {
    const { e, cambi } = nuovoEditor(base);
    chiedi(e, 6, 6, "insertText", "a");
    e.selezionaIntervallo(7, 20);
    e.radice.dispatchEvent(conAppunti("paste", "INCOLLATO").evento);
    const tasto = (key: string, shiftKey = false) =>
      e.radice.dispatchEvent(new KeyboardEvent("keydown", { key, ctrlKey: true, shiftKey, cancelable: true }));
    const conA = base.slice(0, 6) + "a" + base.slice(6);
    const incollato = conA.slice(0, 7) + "INCOLLATO" + conA.slice(20);
    expect(e.testo).toBe(incollato);
    tasto("z");
    expect(e.testo).toBe(conA);
    expect(e.selezione()).toEqual([7, 20]);
    tasto("z");
    expect(e.testo).toBe(base);
    tasto("y");
    e.radice.dispatchEvent(new InputEvent("beforeinput", { inputType: "historyRedo", cancelable: true }));
    expect(e.testo).toBe(incollato);
    expect(e.selezione()).toEqual([16, 16]);
    expect(cambi.at(-1)).toBe(incollato);
    controllaPezzi(e);
  });

  it("undoes typing as one step and redoes it", () => {
    const { e, cambi } = nuovoEditor(base);
    chiedi(e, 6, 6, "insertText", "a");
    chiedi(e, 7, 7, "insertText", "b");
    chiedi(e, 8, 8, "deleteContentBackward");
    const tasto = (key: string, shiftKey = false) =>
      e.radice.dispatchEvent(new KeyboardEvent("keydown", { key, ctrlKey: true, shiftKey, cancelable: true }));
    tasto("z");
    expect(e.testo).toBe(base.slice(0, 6) + "ab" + base.slice(6));
    tasto("z");
    expect(e.testo).toBe(base);
    expect(e.selezione()).toEqual([6, 6]);
    tasto("z", true);
    expect(e.testo).toBe(base.slice(0, 6) + "ab" + base.slice(6));
    expect(cambi.at(-1)).toBe(e.testo);
    controllaPezzi(e);
  });
});

describe("what an edit of the engine does", () => {
  const testo = "uno due  tre\nquattro";
  it.each([
    { tipo: "deleteWordBackward", sel: [12, 12], atteso: { da: 9, a: 12, inserito: "" } },
    { tipo: "deleteWordBackward", sel: [9, 9], atteso: { da: 4, a: 9, inserito: "" } },
    { tipo: "deleteWordForward", sel: [3, 3], atteso: { da: 3, a: 7, inserito: "" } },
    { tipo: "deleteSoftLineBackward", sel: [16, 16], atteso: { da: 13, a: 16, inserito: "" } },
    { tipo: "deleteHardLineForward", sel: [4, 4], atteso: { da: 4, a: 12, inserito: "" } },
    { tipo: "insertLineBreak", sel: [2, 5], atteso: { da: 2, a: 5, inserito: "\n" } },
    { tipo: "insertText", sel: [0, 0], dati: "a\r\nb", atteso: { da: 0, a: 0, inserito: "a\nb" } },
    { tipo: "insertText", sel: [0, 0], dati: "", atteso: null },
    { tipo: "formatBold", sel: [0, 3], atteso: null },
  ])("$tipo at $sel", ({ tipo, sel, dati, atteso }) => {
    expect(modificaPer(tipo, testo, sel as [number, number], null, dati ?? null)).toEqual(atteso);
  });

  it("takes the engine's range for a deletion that reaches the caret, not for an insertion", () => {
    expect(modificaPer("deleteWordBackward", testo, [12, 12], [4, 12], null)).toEqual({ da: 4, a: 12, inserito: "" });
    expect(modificaPer("deleteWordForward", testo, [4, 4], [4, 12], null)).toEqual({ da: 4, a: 12, inserito: "" });
    expect(modificaPer("deleteWordBackward", testo, [18, 18], [9, 13], null)).toEqual({ da: 13, a: 18, inserito: "" });
    expect(modificaPer("insertText", testo, [12, 12], [4, 4], "x")).toEqual({ da: 12, a: 12, inserito: "x" });
  });
});
