// The tutorial's five pictures, taken from the running program at each step of the main road and
// written over src/assets/passo-1.png to passo-5.png (1100 x 688 RGB). Run by hand:
//   MIRVESSA_E2E_CATTURA=1 scripts/ui-e2e build/apps/desktop/mirvessa tests/e2e/cattura-tutorial
// Without the variable the file is skipped, so the suite never rewrites the sources.
import { writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, it } from "vitest";

import { azioni, ESC } from "./azioni.mjs";
import { avviaFornitoreFinto } from "./fornitore-finto.mjs";
import { pngRgb } from "./png-rgb.mjs";
import { avviaProgramma } from "./programma.mjs";

const LARGHEZZA = 1100;
const ALTEZZA = 688;
const RISPOSTA =
  "Ecco una bozza di risposta per [PERSONA_1]:\n\n- il canone resta di 850 euro al mese;\n" +
  "- il versamento va sull'IBAN [IBAN_1];\n- per ogni dubbio si può scrivere a [EMAIL_1].";
const TESTO =
  "Gentile avvocato,\n\nle scrivo per il contratto di locazione di Mario Rossi, codice fiscale " +
  "RSSMRA80A01H501U, residente in Via Garibaldi 12 a Torino. Il canone di 850 euro va versato " +
  "sull'IBAN IT60X0542811101000000123456; per comunicazioni scrivere a mario.rossi@example.it " +
  "o chiamare il 347 123 4567.\n\nCordiali saluti,\nGiulia Bianchi";

const cattura = process.env.MIRVESSA_E2E_CATTURA === "1";

let p;
let fornitore;
let attendi, premi, scrivi, tasto, dipinta;
beforeAll(async () => {
  if (!cattura) return;
  fornitore = await avviaFornitoreFinto(RISPOSTA);
  p = await avviaProgramma(new URL(import.meta.url).pathname, { argomenti: fornitore.argomenti });
  ({ attendi, premi, scrivi, tasto, dipinta } = azioni(p));
});
afterAll(async () => {
  await p?.ferma();
  await fornitore?.chiudi();
});

// The window's screenshot scaled by the page's own canvas, its pixels written as an RGB PNG.
async function fotografa(numero) {
  await dipinta();
  const schermata = (await p.sessione.schermata()).toString("base64");
  const rgba = await p.sessione.eseguiAsync(
    `const immagine = new Image();
     immagine.onload = () => {
       const tela = document.createElement("canvas");
       tela.width = ${LARGHEZZA};
       tela.height = ${ALTEZZA};
       const contesto = tela.getContext("2d");
       contesto.imageSmoothingQuality = "high";
       contesto.drawImage(immagine, 0, 0, ${LARGHEZZA}, ${ALTEZZA});
       const dati = contesto.getImageData(0, 0, ${LARGHEZZA}, ${ALTEZZA}).data;
       let testo = "";
       for (let i = 0; i < dati.length; i += 0x8000) testo += String.fromCharCode(...dati.subarray(i, i + 0x8000));
       done(btoa(testo));
     };
     immagine.src = "data:image/png;base64," + arguments[0];`,
    schermata,
  );
  const pixel = Buffer.from(rgba, "base64");
  const rgb = Buffer.alloc(LARGHEZZA * ALTEZZA * 3);
  for (let i = 0, j = 0; i < pixel.length; i += 4, j += 3) pixel.copy(rgb, j, i, i + 3);
  const file = fileURLToPath(new URL(`../../src/assets/passo-${numero}.png`, import.meta.url));
  writeFileSync(file, pngRgb(LARGHEZZA, ALTEZZA, rgb));
}

describe.skipIf(!cattura)("le schermate del tutorial", () => {
  it("takes one picture at each of the five steps", async () => {
    await premi("Inizia a lavorare");
    await attendi(`return document.querySelector("textarea.editor-originale") !== null`);
    await scrivi("textarea.editor-originale", TESTO);
    await fotografa(1);

    await premi("Rileva dati sensibili");
    await attendi(`return document.querySelector("[data-entity-id]") !== null`);
    await fotografa(2);

    await premi("Proteggi testo");
    await attendi(`return (document.querySelector(".vista-protetta")?.textContent ?? "").includes("[PERSONA_1]")`);
    await premi("Ho riletto il testo protetto: nessun dato personale è rimasto in chiaro");
    await attendi(`return document.body.textContent.includes("Rilettura confermata da te.")`);
    await fotografa(3);

    await premi("Chat AI");
    await premi("Chiavi API");
    await attendi(`return document.querySelector("#chiave-openai") !== null`);
    await scrivi("#chiave-openai", "sk-prova");
    await premi("Collega");
    await attendi(`return document.querySelector('[role="dialog"]')?.textContent.includes("Chiave verificata.")`);
    await tasto(ESC);
    await attendi(`return document.querySelector('[role="dialog"]') === null`);
    await scrivi("#chat-bozza", "Prepara una risposta breve per Mario Rossi sul canone e sul versamento.");
    await premi("Invia");
    await premi("Ho riletto il messaggio protetto: nessun dato personale è rimasto in chiaro. Invia");
    await attendi(`return document.querySelector("#voce-2") !== null`);
    await premi("Dati veri");
    await attendi(`return document.querySelectorAll("#voce-2 .chat-chip.reale").length > 0`);
    await fotografa(4);

    await premi("Testo protetto");
    const protetto = await attendi(`return document.querySelector(".vista-protetta")?.textContent`);
    await premi("Incolla la risposta");
    await attendi(`return document.querySelector("#ripristino-ingresso") !== null`);
    await scrivi("#ripristino-ingresso", protetto);
    await premi("Ripristina dati");
    await attendi(`return document.querySelector("#ripristino-risultato")?.value`);
    await fotografa(5);
  });
});
