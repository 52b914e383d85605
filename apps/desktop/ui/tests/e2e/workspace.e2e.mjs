import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { azioni } from "./azioni.mjs";
import { avviaProgramma } from "./programma.mjs";

const LETTERA = fileURLToPath(new URL("./documenti/lettera.txt", import.meta.url));
const RIGA = "Il sottoscritto Mario Rossi, codice fiscale RSSMRA85T10H501O, scrive da mario.rossi@example.it.";

let p;
let attendi, premi, clicca;
beforeAll(async () => {
  p = await avviaProgramma(new URL(import.meta.url).pathname);
  ({ attendiValore: attendi, premiBottone: premi, clicca } = azioni(p));
});
afterAll(async () => {
  await p?.ferma();
});

describe("il workspace", () => {
  it("takes a dropped letter into the editor", async () => {
    if (await attendi(`document.querySelector(".tutorial")`)) await premi("Inizia a lavorare");
    expect(await attendi(`document.querySelector(".workspace")?.offsetParent !== null`)).toBe(true);
    await p.sessione.esegui(
      `window.__mirvessaTrascinamento({ type: "enter" });
       window.__mirvessaTrascinamento({ type: "drop", paths: [arguments[0]] });`,
      LETTERA,
    );
    const testo = await attendi(`document.querySelector(".editor-originale").value`);
    expect(testo.trim()).toBe(RIGA);
    expect(await p.sessione.testoDi(".area-caricamento-dettaglio")).toMatch(/^lettera\.txt — 1 pagina/);
    await p.passo("lettera-caricata");
  });

  it("detects with the name recogniser running", async () => {
    await premi("Rileva dati sensibili");
    const badge = await attendi(
      `(() => { const b = document.querySelector(".badge-ner"); return b && { testo: b.textContent, titolo: b.title }; })()`,
    );
    expect(badge).toEqual({
      testo: "NER baseline attivo",
      titolo: "Riconoscimento dei nomi attivo — modello xx_ent_wiki_sm (MIT)",
    });
    await p.passo("rilevato");
  });

  it("protects the letter and asks for the re-reading the default policy wants", async () => {
    await premi("Proteggi testo");
    const protetto = await attendi(`document.querySelector(".vista-protetta").textContent`);
    expect(protetto).toContain("[CODICE_FISCALE_1]");
    expect(protetto).not.toContain("RSSMRA85T10H501O");
    expect(protetto).not.toContain("Mario Rossi");
    const avviso = "Rileggi il testo protetto prima che parta: il riconoscimento automatico può non vedere tutto.";
    expect(await attendi(`document.body.innerText.includes(arguments[0])`, avviso)).toBe(true);
    await p.passo("protetto");
    await premi("Ho riletto il testo protetto: nessun dato personale è rimasto in chiaro");
    const fatto = "Rilettura confermata da te. Copia ed esportazione sono sbloccate.";
    expect(await attendi(`document.body.innerText.includes(arguments[0])`, fatto)).toBe(true);
    await p.passo("rilettura-confermata");
  });
});
