// The dictionaries, vocabulary and settings screens against the real program, on a fresh data
// directory: real commands, the real audit log, the dialogs answered by the test build's hook.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { azioni, bottone } from "./azioni.mjs";
import { avviaProgramma } from "./programma.mjs";

const LETTERA = fileURLToPath(new URL("./documenti/lettera.txt", import.meta.url));

let p;
// Every click waits for its element to exist and be enabled: on a busy machine the program's answers
// (the final check before the re-reading box, the tutorial at start) come late.
let attendi, canale, clic, scrivi;
beforeAll(async () => {
  p = await avviaProgramma(new URL(import.meta.url).pathname);
  ({ attendiValore: attendi, comando: canale, clicca: clic, digita: scrivi } = azioni(p));
});
afterAll(async () => {
  await p?.ferma();
});

// One command through the page's channel: its result, or an error with the rejection's text.
async function comando(cmd, args) {
  const esito = await canale(cmd, args);
  if ("errore" in esito) throw new Error(`${cmd}: ${esito.errore}`);
  return esito.ok;
}

const NEL_PANNELLO = "//div[@role='dialog']";

// The answer the dialog hook gives to the next dialog, and what it saw of the last one.
const dialoghi = () => join(p.cartella, "dialoghi");
const rispondi = (riga) => writeFileSync(join(dialoghi(), "risposte"), `${riga}\n`);
const ultimoVisto = () => readFileSync(join(dialoghi(), "visti"), "utf8").trim().split("\n").at(-1);

async function vai(voceSidebar) {
  await clic(`//nav[contains(@class,'sidebar')]${bottone(voceSidebar)}`);
}

describe("le schermate di dizionari, vocabolario e impostazioni", () => {
  it("protects a letter in the workspace and confirms its re-reading", async () => {
    if (await attendi(`document.querySelector(".tutorial")`)) await clic(bottone("Inizia a lavorare"));
    await p.sessione.esegui(
      `window.__mirvessaTrascinamento({ type: "enter" });
       window.__mirvessaTrascinamento({ type: "drop", paths: [arguments[0]] });`,
      LETTERA,
    );
    expect(await attendi(`document.querySelector(".editor-originale").value`)).toContain("Mario Rossi");
    await clic(bottone("Rileva dati sensibili"));
    expect(await attendi(`document.querySelector(".badge-ner")`)).toBeTruthy();
    await clic(bottone("Proteggi testo"));
    expect(await attendi(`document.querySelector(".vista-protetta")?.textContent`)).toContain("[CODICE_FISCALE_1]");
    await clic(bottone("Ho riletto il testo protetto: nessun dato personale è rimasto in chiaro"));
    expect(
      await attendi(
        `document.body.innerText.includes("Rilettura confermata da te. Copia ed esportazione sono sbloccate.")`,
      ),
    ).toBe(true);
  });

  it("lists no dictionary from an empty dictionaries folder", async () => {
    await vai("Dizionari di settore");
    expect(await attendi(`document.querySelector(".dizionari-riepilogo")?.textContent`)).toBe(
      "0 dizionari attivi — 0 pattern rilevati",
    );
    expect(await p.sessione.testoDi(".dizionari-nessuno")).toBe("Nessun dizionario trovato");
    await p.passo("dizionari");
  });

  it("adds a term through the form and lists it", async () => {
    await vai("Vocabolario personale");
    expect(await attendi(`document.querySelector(".vocabolario-statistiche")?.textContent`)).toBe("0 attivi su 0");
    await clic(bottone("Nuovo termine"));
    await scrivi(`${NEL_PANNELLO}//input[@placeholder='Termine']`, "Acme Consulting");
    await scrivi(`${NEL_PANNELLO}//input[@placeholder='es. Giulia Bianchi, G. Bianchi']`, "Acme, ACME Srl");
    // The panel covers the whole window, title bar and sidebar included.
    const geometria = await p.sessione.esegui(
      `const sfondo = document.querySelector(".modale-sfondo").getBoundingClientRect();
       const pannello = document.querySelector(".modale-pannello").getBoundingClientRect();
       return { sfondo: [sfondo.width, sfondo.height], finestra: [innerWidth, innerHeight], larghezza: pannello.width,
                centro: Math.round(pannello.left + pannello.width / 2), sopra: [document.elementFromPoint(10, 10).className,
                document.elementFromPoint(100, 300).className], opacita: getComputedStyle(document.querySelector(".modale-sfondo")).backgroundColor };`,
    );
    expect(geometria.sfondo).toEqual(geometria.finestra);
    expect(geometria.larghezza).toBe(500);
    expect(geometria.centro).toBe(Math.round(geometria.finestra[0] / 2));
    expect(geometria.sopra).toEqual(["modale-sfondo", "modale-sfondo"]);
    expect(geometria.opacita).toBe("rgba(0, 0, 0, 0.6)");
    await p.passo("modulo-termine");
    await clic(bottone("Nuovo termine", NEL_PANNELLO));
    expect(await attendi(`document.querySelector(".vocabolario-statistiche")?.textContent === "1 attivi su 1"`)).toBe(
      true,
    );
    expect(await p.sessione.testoDi(".vocabolario-elenco strong")).toBe("Acme Consulting");
    expect(await p.sessione.testoDi(".vocabolario-alias")).toBe("Alias: Acme, ACME Srl");
    // The back end refuses the same term again, naming the stored one: the form shows its text and stays open.
    await clic(bottone("Nuovo termine"));
    await scrivi(`${NEL_PANNELLO}//input[@placeholder='Termine']`, "acme consulting");
    await clic(bottone("Nuovo termine", NEL_PANNELLO));
    expect(await attendi(`document.querySelector(".vocabolario-errore-modulo")?.textContent`)).toBe(
      "il termine 'Acme Consulting' è già presente nel vocabolario",
    );
    await clic(bottone("Annulla", NEL_PANNELLO));
  });

  it("switches a term off, drawn faded, and on again", async () => {
    await clic("//ul[contains(@class,'vocabolario-elenco')]//label[normalize-space(.)='Attivo']/input");
    expect(await attendi(`document.querySelector(".vocabolario-statistiche").textContent === "0 attivi su 1"`)).toBe(
      true,
    );
    expect(
      await p.sessione.esegui(`return getComputedStyle(document.querySelector(".vocabolario-voce")).opacity`),
    ).toBe("0.6");
    await clic("//ul[contains(@class,'vocabolario-elenco')]//label[normalize-space(.)='Attivo']/input");
    expect(await attendi(`document.querySelector(".vocabolario-statistiche").textContent === "1 attivi su 1"`)).toBe(
      true,
    );
  });

  it("imports a suggested term and deletes it after the confirmation dialog", async () => {
    await clic(bottone("Importa"));
    await scrivi(
      `${NEL_PANNELLO}//textarea`,
      "La società Borealis Trasporti ha scritto a Borealis Trasporti. Borealis Trasporti risponde.",
    );
    await clic(bottone("Analizza", NEL_PANNELLO));
    expect(await attendi(`document.querySelectorAll(".vocabolario-suggerimenti li").length`)).toBeGreaterThan(0);
    await clic(`${NEL_PANNELLO}//li[label/span[normalize-space(.)='Borealis Trasporti']]//input`);
    expect(await p.sessione.testoDi(".vocabolario-suggerimenti p")).toBe("1 selezionati");
    await p.passo("pannello-importa");
    await clic(bottone("Aggiungi selezionati", NEL_PANNELLO));
    expect(await attendi(`document.querySelector(".vocabolario-statistiche").textContent === "2 attivi su 2"`)).toBe(
      true,
    );
    await clic(bottone("Annulla", NEL_PANNELLO));
    const righe = await p.sessione.esegui(
      `return [...document.querySelectorAll(".vocabolario-voce")].map((r) => r.textContent)`,
    );
    expect(righe[1]).toContain("Provenienza: ImportTxt");
    rispondi("accetta");
    await clic(`(//ul[contains(@class,'vocabolario-elenco')]//button[@aria-label='Elimina'])[2]`);
    expect(await attendi(`document.querySelector(".vocabolario-statistiche").textContent === "1 attivi su 1"`)).toBe(
      true,
    );
    expect(ultimoVisto()).toBe(
      "messaggio\ttipo=domanda\ttesto=Eliminare questo termine dal vocabolario?\tsecondario=Borealis Trasporti",
    );
    await p.passo("vocabolario");
  });

  it("shows the retention of a new store, stores 7 days at once and reads it back", async () => {
    await clic("//button[@aria-label='Menu utente']");
    await clic("//button[@role='menuitem'][normalize-space(.)='Impostazioni']");
    const premuto = `[...document.querySelectorAll(".schermata-settings [aria-label='Scelta attuale'] button[aria-pressed='true']")].map((b) => b.textContent).join()`;
    expect(await attendi(premuto)).toBe("30 giorni");
    expect(await p.sessione.esegui(`return document.querySelector(".impostazioni-non-scelta") === null`)).toBe(true);
    await clic(bottone("7 giorni"));
    expect(await attendi(`${premuto} === "7 giorni"`)).toBe(true);
    expect((await comando("leggi_retention", {})).politica).toEqual({ tipo: "giorni", giorni: 7 });
    expect(await p.sessione.esegui(`return document.querySelector("[role='alertdialog']") === null`)).toBe(true);
  });

  it("reads the real audit log with an intact chain", async () => {
    expect(await attendi(`document.querySelector(".impostazioni-catena")?.textContent`)).toBe(
      "Catena integra: nessuna riga alterata, tolta o riordinata.",
    );
    const voci = await p.sessione.esegui(
      `return [...document.querySelectorAll(".impostazioni-ultime li")].map((li) => li.textContent)`,
    );
    expect(voci).toEqual(
      expect.arrayContaining([
        expect.stringMatching(/^\d{1,2} \w{3} \d{4}, \d\d:\d\d:\d\d — Corrispondenza creata$/),
        expect.stringMatching(/^\d{1,2} \w{3} \d{4}, \d\d:\d\d:\d\d — Rilettura confermata$/),
      ]),
    );
    expect(existsSync(join(p.cartella, "xdg", "it.mirvessa.Mirvessa", "registro-audit.jsonl"))).toBe(true);
    await p.passo("impostazioni");
    await p.sessione.esegui(`document.querySelector(".impostazioni-ultime").scrollIntoView({ block: "center" })`);
    await p.passo("registro");
  });

  it("exports the log into the file chosen in the save dialog", async () => {
    // The hook names the folder; the chooser keeps the name the screen proposed.
    const destinazione = join(p.cartella, "home", "mirvessa-registro-operazioni.jsonl");
    const { verifica } = await comando("leggi_registro_audit", {});
    rispondi(`accetta\t${destinazione}`);
    await clic(bottone("Esporta il registro (per il DPO)"));
    expect(await attendi(`document.querySelector(".impostazioni-ultime + div [role='status']")?.textContent`)).toBe(
      `Registro esportato: ${verifica.righe} righe.`,
    );
    expect(ultimoVisto()).toMatch(
      /^file\tazione=salva\t.*\tnome=mirvessa-registro-operazioni\.jsonl\tfiltri=JSON Lines$/,
    );
    expect(readFileSync(destinazione, "utf8").trim().split("\n")).toHaveLength(verifica.righe);
  });

  it("switches the theme at once", async () => {
    for (const [scelta, tema] of [
      ["Scuro", "dark"],
      ["Chiaro", "light"],
    ]) {
      await clic(bottone(scelta));
      expect(await attendi(`document.documentElement.getAttribute("data-theme") === arguments[0]`, tema)).toBe(true);
    }
  });
});
