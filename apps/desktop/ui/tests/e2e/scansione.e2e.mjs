// A scanned certificate on the real program, as a person meets it: the image is drawn by the
// page's own canvas and read by OCR; before the protection nothing asks to re-read a protected
// text, and after it every step (protection, the scan's review, the re-reading) shows one state
// of the exits. Then the keyboard: the scanned-items drawer and the "Nuovo termine" dialog take the
// focus, keep it, close on Escape and give it back to the button that opened them.
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { azioni, ESC } from "./azioni.mjs";
import { avviaProgramma } from "./programma.mjs";

const RIGHE = [
  "CERTIFICATO MEDICO",
  "Si certifica che il signor Mario Rossi,",
  "residente in via Garibaldi 12 a Torino,",
  "scrive a mario.rossi@example.it.",
];

const REVISIONE = "Ho verificato e revisionato il documento";
// A medical certificate speaks of health: its re-reading is the one of sensitive topics.
const RILETTURA = "Ho riletto il testo protetto: nessun dato di categoria particolare è rimasto in chiaro";
const MOTIVO_SCANSIONE =
  "Copia ed esportazione restano impedite finché non confermi di aver riletto il documento. La modifica resta libera.";
const MOTIVO_RILETTURA =
  "Il testo parla ancora di argomenti delicati (salute, fede, giustizia…): copia, esportazione e chat restano impedite finché non confermi di averlo riletto.";

let p;
let a;
beforeAll(async () => {
  p = await avviaProgramma(new URL(import.meta.url).pathname);
  a = azioni(p);
});
afterAll(async () => {
  await p?.ferma();
});

// What the first tab shows of the exits, as a person reads it (hidden parts left out).
function statoUscite() {
  return a.esegui(
    `const scheda = document.querySelector("#pannello-testo");
     const copia = document.querySelector('button[aria-label="Copia testo protetto"]');
     return {
       motivi: [...scheda.querySelectorAll(".gate-banner li")].map((li) => ({
         testo: li.querySelector("p")?.textContent ?? null,
         pulsante: li.querySelector("button")?.textContent ?? null,
       })),
       copia: copia === null ? null : !copia.disabled,
       testo: scheda.innerText,
     };`,
  );
}

// Each reason said once, and "unlocked" said only once the exits are open.
function coerente(stato) {
  for (const { testo } of stato.motivi) expect(stato.testo.split(testo).length, testo).toBe(2);
  expect(stato.testo.includes("sbloccate"), stato.testo).toBe(stato.copia === true);
  expect(stato.motivi.length === 0, JSON.stringify(stato.motivi)).toBe(stato.copia === true);
}

const focoDentro = (selettore) =>
  a.attendiValore(`document.querySelector(arguments[0])?.contains(document.activeElement) === true`, selettore);

describe("una scansione", () => {
  it("reads the scanned certificate and asks for no re-reading before the protection", async () => {
    if (await a.attendiValore(`document.querySelector(".tutorial")`)) await a.premiBottone("Inizia a lavorare");
    expect(await a.attendiValore(`document.querySelector(".workspace")?.offsetParent !== null`)).toBe(true);
    const png = await a.esegui(
      `const tela = document.createElement("canvas");
       tela.width = 1700;
       tela.height = 700;
       const c = tela.getContext("2d");
       c.fillStyle = "#fff";
       c.fillRect(0, 0, tela.width, tela.height);
       c.fillStyle = "#000";
       c.font = "48px sans-serif";
       arguments[0].forEach((riga, i) => c.fillText(riga, 80, 140 + i * 120));
       return tela.toDataURL("image/png").split(",")[1];`,
      RIGHE,
    );
    const file = join(p.cartella, "certificato.png");
    writeFileSync(file, Buffer.from(png, "base64"));
    await a.esegui(`window.__mirvessaTrascinamento({ type: "drop", paths: [arguments[0]] });`, file);
    expect(await a.mostra("Questo documento è una scansione: il testo è stato riconosciuto automaticamente.")).toBe(true);
    expect(await a.attendiValore(`document.querySelector(".editor-originale").value`)).toMatch(/Rossi/);
    const prima = await statoUscite();
    expect(prima.testo).toContain("Quando avrai protetto il testo, rileggilo e conferma di averlo revisionato.");
    expect(prima.testo).not.toMatch(/qui sopra|qui sotto/);
    expect(await a.esegui(`return document.body.innerText.includes(arguments[0])`, REVISIONE)).toBe(false);
    await a.passo("prima-della-protezione");
  });

  it("protects it and lists each reason of the closed exits once, with its button", async () => {
    await a.premiBottone("Rileva dati sensibili");
    expect(await a.attendiValore(`document.querySelectorAll(".highlight-entity").length > 0`)).toBe(true);
    await a.premiBottone("Proteggi testo");
    expect(await a.attendiValore(`document.querySelector(".vista-protetta .placeholder-chip") !== null`)).toBe(true);
    expect(await a.attendiValore(`document.querySelectorAll(".gate-banner li").length >= 2`)).toBe(true);
    const stato = await statoUscite();
    expect(stato.motivi.slice(0, 2)).toEqual([
      { testo: MOTIVO_SCANSIONE, pulsante: REVISIONE },
      { testo: MOTIVO_RILETTURA, pulsante: RILETTURA },
    ]);
    expect(stato.copia).toBe(false);
    coerente(stato);
    await a.passo("protetta");
  });

  it("after the scan's review says only what that review did", async () => {
    await a.premiBottone(REVISIONE, `//*[contains(@class,"gate-banner")]`);
    expect(await a.mostra("Revisione della scansione confermata.")).toBe(true);
    const stato = await statoUscite();
    expect(stato.motivi.map((m) => m.testo)).not.toContain(MOTIVO_SCANSIONE);
    expect(stato.motivi[0]).toEqual({ testo: MOTIVO_RILETTURA, pulsante: RILETTURA });
    expect(stato.copia).toBe(false);
    coerente(stato);
    await a.passo("scansione-rivista");
  });

  it("after the re-reading opens the exits and says so", async () => {
    await a.premiBottone(RILETTURA, `//*[contains(@class,"gate-banner")]`);
    const fatta = /Rilettura confermata da te \([^)]+\)\. Copia ed esportazione sono sbloccate\./;
    expect(await a.attendiValore(`new RegExp(arguments[0]).test(document.body.innerText)`, fatta.source)).toBe(true);
    expect(await a.attendiValore(`!document.querySelector('button[aria-label="Copia testo protetto"]').disabled`)).toBe(true);
    const stato = await statoUscite();
    expect(stato.testo).toContain("Documento revisionato da te. Copia ed esportazione sono sbloccate.");
    expect(stato.motivi).toEqual([]);
    coerente(stato);
    await a.passo("uscite-aperte");
  });
});

describe("la tastiera", () => {
  it("opens the scanned-items drawer from its button, keeps the focus inside, closes on Escape and gives it back", async () => {
    const apri = `//button[normalize-space(.)="Vedi elementi scansionati"]`;
    await a.esegui(`document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue.focus();`, apri);
    await a.tasto("\uE007");
    expect(await focoDentro(".scanned-drawer-overlay [role=dialog]")).toBe(true);
    for (let i = 0; i < 8; i++) await a.tasto("\uE004");
    expect(await focoDentro(".scanned-drawer-overlay [role=dialog]")).toBe(true);
    await a.tasto(ESC);
    expect(await a.attendiValore(`!document.querySelector(".scanned-drawer-overlay")`)).toBe(true);
    expect(
      await a.attendiValore(`document.activeElement?.textContent.trim() === "Vedi elementi scansionati"`),
    ).toBe(true);
  });

  it("opens the dialog of a new term, closes it on Escape and gives the focus back", async () => {
    await a.premi("Vocabolario personale", ".sidebar");
    const apri = `//button[normalize-space(.)="Nuovo termine"]`;
    expect(await a.attendiValore(`document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue !== null`, apri)).toBe(true);
    await a.esegui(`document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue.focus();`, apri);
    await a.tasto("\uE007");
    expect(await focoDentro(".modale-pannello")).toBe(true);
    await a.passo("nuovo-termine");
    for (let i = 0; i < 12; i++) await a.tasto("\uE004");
    expect(await focoDentro(".modale-pannello")).toBe(true);
    await a.tasto(ESC);
    expect(await a.attendiValore(`!document.querySelector(".modale-pannello")`)).toBe(true);
    expect(await a.attendiValore(`document.activeElement?.textContent.trim() === "Nuovo termine"`)).toBe(true);
  });
});
