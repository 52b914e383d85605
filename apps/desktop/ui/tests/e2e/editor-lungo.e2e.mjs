// The editor of a long text in the real window: a long paste lands in the editor in pieces, and
// typing, line breaks, deleting across pieces, selecting, copying, pasting in the middle and
// deleting everything edit the whole text as the user sees it.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { azioni } from "./azioni.mjs";
import { avviaProgramma } from "./programma.mjs";

const CTRL = "\uE009";
const BACKSPACE = "\uE003";
const INVIO = "\uE007";
const HOME = "\uE011";

// About 150,000 characters of numbered lines: every line is unique, so a piece's text says where
// it is in the whole.
const TESTO = Array.from(
  { length: 2500 },
  (_, i) => `Riga ${String(i).padStart(4, "0")}: la società Officine Brambilla consegna entro il giorno ${i % 28}.\n`,
).join("");

let p;
let a;
beforeAll(async () => {
  p = await avviaProgramma(new URL(import.meta.url).pathname);
  a = azioni(p);
});
afterAll(async () => {
  await p?.ferma();
});

// Keys pressed together (the first ones held), as WebDriver actions.
function premi(...tasti) {
  return p.sessione.comando("POST", "/actions", {
    actions: [
      {
        type: "key",
        id: "tastiera",
        actions: [
          ...tasti.map((value) => ({ type: "keyDown", value })),
          ...[...tasti].reverse().map((value) => ({ type: "keyUp", value })),
        ],
      },
    ],
  });
}

const valore = () => a.esegui(`return document.querySelector(".editor-originale").value;`);

// Scrolls to the middle of the text and then to the end of a piece there, so that it and the next
// are in sight; gives the piece's index and the texts of both.
async function confineNelMezzo() {
  await a.esegui(`const e = document.querySelector(".editor-lungo"); e.scrollTop = e.scrollHeight / 2; return true;`);
  await a.dipinta();
  await a.esegui(
    `const e = document.querySelector(".editor-lungo");
     const r = e.getBoundingClientRect();
     const c = [...e.children].find((c) => c.firstChild && c.getBoundingClientRect().bottom > r.top + 40);
     e.scrollTop += c.getBoundingClientRect().bottom - r.top - r.height / 2;
     return true;`,
  );
  await a.dipinta();
  return a.esegui(
    `const e = document.querySelector(".editor-lungo");
     const r = e.getBoundingClientRect();
     const k = [...e.children].findIndex((c) => c.firstChild && c.getBoundingClientRect().bottom > r.top + 40);
     return { k, testo: e.children[k].firstChild.data, seguente: e.children[k + 1].firstChild.data };`,
  );
}

// Puts the caret at `offset` into piece `k`.
const caret = (k, offset) =>
  a.esegui(
    `const e = document.querySelector(".editor-lungo"); e.focus({ preventScroll: true });
     getSelection().collapse(e.children[arguments[0]].firstChild, arguments[1]); return true;`,
    k,
    offset,
  );

describe("l'editor di un testo lungo", () => {
  it("takes a long paste into pieces, with the focus and the caret after it", async () => {
    if (await a.attendiValore(`document.querySelector(".tutorial")`)) await a.premiBottone("Inizia a lavorare");
    expect(await a.attendiValore(`document.querySelector(".workspace")?.offsetParent !== null`)).toBe(true);
    await a.esegui(
      `window.webkit.messageHandlers.servizi.postMessage({ cmd: "clipboardWriteText", args: { text: arguments[0] } }); return true;`,
      TESTO,
    );
    await a.esegui(`document.querySelector(".editor-originale").focus(); return true;`);
    await premi(CTRL, "v");
    expect(await a.attendiValore(`document.querySelector(".editor-lungo")?.value.length === arguments[0]`, TESTO.length)).toBe(
      true,
    );
    const stato = await a.esegui(
      `const e = document.querySelector(".editor-lungo");
       return { fuoco: document.activeElement === e, pezzi: e.children.length,
                mostrati: [...e.children].filter((c) => c.firstChild).length,
                etichetta: e.getAttribute("aria-label"), ruolo: e.getAttribute("role") };`,
    );
    expect(stato).toMatchObject({ fuoco: true, etichetta: "Testo originale", ruolo: "textbox" });
    // Only the pieces near the part in sight hold their text.
    expect(stato.mostrati).toBeLessThan(stato.pezzi / 4);
    expect(await valore()).toBe(TESTO);
    await premi("X");
    expect(await a.attendiValore(`document.querySelector(".editor-lungo").value.endsWith("X")`)).toBe(true);
    expect(await valore()).toBe(TESTO + "X");
    await a.passo("editor-lungo-incollato");
  });

  it("types at the start and in the middle, breaks a line and joins two pieces", async () => {
    await premi(CTRL, HOME);
    await premi("A");
    let atteso = "A" + TESTO + "X";
    expect(await a.attendiValore(`document.querySelector(".editor-lungo").value.startsWith("AR")`)).toBe(true);
    expect(await valore()).toBe(atteso);

    const { k, testo, seguente } = await confineNelMezzo();
    await caret(k, 5);
    const dove = atteso.indexOf(testo) + 5;
    await premi("z");
    await premi(INVIO);
    atteso = atteso.slice(0, dove) + "z\n" + atteso.slice(dove);
    expect(await valore()).toBe(atteso);

    // Backspace at the start of a piece takes the line break that ends the one before.
    const daQui = atteso.indexOf(seguente);
    expect(atteso[daQui - 1]).toBe("\n");
    await caret(k + 1, 0);
    await premi(BACKSPACE);
    atteso = atteso.slice(0, daQui - 1) + atteso.slice(daQui);
    expect(await valore()).toBe(atteso);
  });

  it("selects across pieces, copies exactly the selected characters and pastes them in the middle", async () => {
    const { k, testo, seguente } = await confineNelMezzo();
    const testoTutto = await valore();
    const da = testoTutto.indexOf(testo) + 3;
    const fino = testoTutto.indexOf(seguente) + 4;
    await caret(k, 3);
    await a.esegui(
      `getSelection().extend(document.querySelector(".editor-lungo").children[arguments[0]].firstChild, 4); return true;`,
      k + 1,
    );
    await premi(CTRL, "c");
    // The copy pasted at the start of the next piece shows what it held.
    await caret(k + 1, 0);
    await premi(CTRL, "v");
    const copiato = testoTutto.slice(da, fino);
    const atteso = testoTutto.slice(0, fino - 4) + copiato + testoTutto.slice(fino - 4);
    expect(await a.attendiValore(`document.querySelector(".editor-lungo").value.length === arguments[0]`, atteso.length)).toBe(
      true,
    );
    expect(await valore()).toBe(atteso);
  });

  it("selects everything and deletes it, back to an empty text area with the focus", async () => {
    await premi(CTRL, "a");
    await premi(BACKSPACE);
    expect(await a.attendiValore(`document.querySelector("textarea.editor-originale")?.value === ""`)).toBe(true);
    expect(await a.esegui(`return document.activeElement === document.querySelector("textarea.editor-originale");`)).toBe(
      true,
    );
    await premi("Y");
    expect(await a.attendiValore(`document.querySelector("textarea.editor-originale").value === "Y"`)).toBe(true);
  });
});
