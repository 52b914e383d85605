// A Word contract with paragraphs and a table, loaded, protected and exported: the exported Word
// file keeps one paragraph per paragraph and the table with its rows (an empty cell in its column),
// and in the PDF each paragraph and each row starts a line of its own.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { inflateRawSync } from "node:zlib";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { azioni } from "./azioni.mjs";
import { avviaProgramma } from "./programma.mjs";

const CONTRATTO = fileURLToPath(new URL("./documenti/contratto.docx", import.meta.url));

// The contract's paragraphs around its table, once protected.
const PRIMA = [
  "Contratto di locazione",
  "Art. 1 - Parti",
  "Il locatore [PERSONA_1], codice fiscale [CODICE_FISCALE_1], concede in locazione l'immobile.",
  "Art. 2 - Canone",
  "Gli importi dovuti sono i seguenti.",
];
const DOPO = ["Art. 3 - Durata", "La locazione dura quattro anni dalla firma."];
const RIGHE = [
  ["Voce", "Importo", "Scadenza"],
  ["Canone mensile", "850 euro", "giorno 5"],
  ["Deposito cauzionale", "1.700 euro", ""],
  ["", "Totale", "2.550 euro"],
];

// One entry of a ZIP archive, found through its central directory.
function voceZip(archivio, nome) {
  const fine = archivio.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  let posizione = archivio.readUInt32LE(fine + 16);
  for (let i = 0; i < archivio.readUInt16LE(fine + 10); ++i) {
    const lunghezzaNome = archivio.readUInt16LE(posizione + 28);
    const extra = archivio.readUInt16LE(posizione + 30) + archivio.readUInt16LE(posizione + 32);
    if (archivio.toString("utf8", posizione + 46, posizione + 46 + lunghezzaNome) === nome) {
      const metodo = archivio.readUInt16LE(posizione + 10);
      const compressi = archivio.readUInt32LE(posizione + 20);
      const locale = archivio.readUInt32LE(posizione + 42);
      const inizio = locale + 30 + archivio.readUInt16LE(locale + 26) + archivio.readUInt16LE(locale + 28);
      const dati = archivio.subarray(inizio, inizio + compressi);
      return (metodo === 8 ? inflateRawSync(dati) : dati).toString("utf8");
    }
    posizione += 46 + lunghezzaNome + extra;
  }
  throw new Error(`${nome} manca nell'archivio`);
}

const testoXml = (xml) =>
  [...xml.matchAll(/<w:t[^>]*>([^<]*)<\/w:t>/g)]
    .map((m) => m[1])
    .join("")
    .replaceAll("&lt;", "<")
    .replaceAll("&gt;", ">")
    .replaceAll("&amp;", "&");

// The body of a document.xml in order: each top-level paragraph as its text, each table as its
// rows of cell texts.
function corpoDocx(xml) {
  const corpo = xml.slice(xml.indexOf("<w:body>"), xml.indexOf("<w:sectPr>"));
  return [...corpo.matchAll(/<w:tbl>.*?<\/w:tbl>|<w:p>.*?<\/w:p>/g)].map(([elemento]) =>
    elemento.startsWith("<w:tbl>")
      ? [...elemento.matchAll(/<w:tr>.*?<\/w:tr>/g)].map(([riga]) =>
          [...riga.matchAll(/<w:tc>.*?<\/w:tc>/g)].map(([cella]) => testoXml(cella)),
        )
      : testoXml(elemento),
  );
}

let p;
let uscita;
let attendi, premi, clicca;
beforeAll(async () => {
  p = await avviaProgramma(new URL(import.meta.url).pathname);
  ({ attendiValore: attendi, premiBottone: premi, clicca } = azioni(p));
  uscita = join(p.cartella, "uscita");
  mkdirSync(uscita, { recursive: true });
});
afterAll(async () => {
  await p?.ferma();
});

// Exports through the menu item `voce` into `percorso`; gives the file's bytes once written.
async function esporta(voce, percorso) {
  writeFileSync(join(p.cartella, "dialoghi", "risposte"), `accetta\t${percorso}\n`);
  await clicca(`//button[@aria-haspopup="menu"][contains(normalize-space(.),"Esporta")]`);
  await clicca(`//button[@role="menuitem"][normalize-space(.)=${JSON.stringify(voce)}]`);
  for (let i = 0; i < 200 && !existsSync(percorso); ++i) await new Promise((r) => setTimeout(r, 100));
  return readFileSync(percorso);
}

describe("la forma del documento esportato", () => {
  it("protects a loaded Word contract", async () => {
    if (await attendi(`document.querySelector(".tutorial")`)) await premi("Inizia a lavorare");
    expect(await attendi(`document.querySelector(".workspace")?.offsetParent !== null`)).toBe(true);
    await p.sessione.esegui(`window.__mirvessaTrascinamento({ type: "drop", paths: [arguments[0]] });`, CONTRATTO);
    const testo = await attendi(`document.querySelector(".editor-originale").value`);
    expect(testo).toContain("Deposito cauzionale\t1.700 euro\t\n\tTotale\t2.550 euro");
    await premi("Rileva dati sensibili");
    expect(await attendi(`document.querySelectorAll(".highlight-entity").length > 0`)).toBe(true);
    await premi("Proteggi testo");
    expect(await attendi(`document.querySelector(".vista-protetta")?.textContent`)).toContain("[CODICE_FISCALE_1]");
    await premi("Ho riletto il testo protetto: nessun dato personale è rimasto in chiaro");
    const fatto = "Rilettura confermata da te. Copia ed esportazione sono sbloccate.";
    expect(await attendi(`document.body.innerText.includes(arguments[0])`, fatto)).toBe(true);
  });

  it("exports Word with one paragraph per paragraph and the table's rows", async () => {
    const docx = await esporta("Word (DOCX)", join(uscita, "contratto-protetto.docx"));
    const [titolo, ...corpo] = corpoDocx(voceZip(docx, "word/document.xml"));
    expect(titolo).toContain("contratto");
    expect(corpo).toEqual([...PRIMA, RIGHE, ...DOPO]);
  });

  it("exports a PDF where each paragraph and each row starts a line", async () => {
    const percorso = join(uscita, "contratto-protetto.pdf");
    expect((await esporta("PDF", percorso)).subarray(0, 4).toString("latin1")).toBe("%PDF");
    const righe = execFileSync("pdftotext", [percorso, "-"], { encoding: "utf8" })
      .split("\n")
      .map((riga) => riga.trim())
      .filter((riga) => riga !== "");
    // Every paragraph begins a line, in order (the long one goes on to a second line).
    const attese = [...PRIMA, ...RIGHE.map((celle) => celle.join(" | ").trim()), ...DOPO];
    let dopo = 0;
    for (const attesa of attese) {
      const inizio = attesa.split(" ").slice(0, 6).join(" ");
      const trovata = righe.findIndex((riga, i) => i >= dopo && riga.startsWith(inizio));
      expect(trovata, `${attesa}\n${righe.join("\n")}`).toBeGreaterThanOrEqual(dopo);
      dopo = trovata + 1;
    }
  });
});
