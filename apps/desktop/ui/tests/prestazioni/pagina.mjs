// How the page copes with long documents, measured in the real window (a developer tool: it asserts
// nothing; scripts/misura-pagina runs it under its own X server, as the end-to-end tests run).
//
//   node tests/prestazioni/pagina.mjs [--pagine N] [--docx-pagine N] [--giri N] [--json FILE]
//                                     [--solo-incolla]
//
// The program is MIRVESSA_E2E_PROGRAMMA (a Release build is the one whose figures count). Each
// round starts the program afresh twice:
//   1. the contract of --pagine pages (600 by default, about 2 MB; tests/prestazioni/testi_lunghi.py)
//      goes onto the clipboard through the shell and is pasted into the editor with Ctrl+V; then
//      "Rileva dati sensibili"; then the scanned-items drawer with its details, scrolled to the
//      end; then "Proteggi testo";
//   2. the same contract of --docx-pagine pages (100 by default) as a DOCX file dropped on the
//      window, then "Rileva dati sensibili".
// Times are taken in the page (performance.now), in milliseconds from the key press or the
// click, to the first check that sees the step's result (the checks run every 50 ms) and to the
// frame after it ("...Dipinto"). Over each step two heartbeats record their longest gap: one of
// requestAnimationFrame ("fotogrammi": the longest time without a frame) and one of setTimeout
// ("blocco": the longest main-thread task); "blocchi" lists every main-thread task over 100 ms
// (start+length), "comandi" each command's sending and answer. "filoCorsa" and "filoAttesa" are
// the milliseconds the engine's main thread ran and waited, ready, for a processor during the
// step (from /proc): on a busy machine the waits stretch the blocks. The medians over the rounds
// are printed at the end; --json keeps every round. --solo-incolla measures the paste alone (each
// round: the program started, the text pasted, nothing else).
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

import { azioni } from "../e2e/azioni.mjs";
import { crc32 } from "../e2e/crc32.mjs";
import { avviaProgramma } from "../e2e/programma.mjs";

const QUI = fileURLToPath(new URL(".", import.meta.url));
const TESTI_LUNGHI = join(QUI, "..", "..", "..", "..", "..", "tests", "prestazioni", "testi_lunghi.py");
const ATTESA_MS = 600_000;

function opzioni(argv) {
  const o = { pagine: 600, docxPagine: 100, giri: 1, json: null, soloIncolla: false };
  for (let i = 0; i < argv.length; ++i) {
    const valore = argv[i + 1];
    switch (argv[i]) {
      case "--pagine":
        o.pagine = Number(valore);
        break;
      case "--docx-pagine":
        o.docxPagine = Number(valore);
        break;
      case "--giri":
        o.giri = Number(valore);
        break;
      case "--json":
        o.json = valore;
        break;
      case "--solo-incolla":
        o.soloIncolla = true;
        continue;
      default:
        throw new Error(`opzione sconosciuta: ${argv[i]}`);
    }
    ++i;
  }
  return o;
}

export const contratto = (pagine) =>
  execFileSync("python3", [TESTI_LUNGHI, "contratto", "0", "--pagine", String(pagine)], {
    encoding: "utf8",
    maxBuffer: 1 << 28,
  });

// A DOCX of one paragraph per line, stored without compression.
function zip(voci) {
  const locali = [];
  const centrali = [];
  let posizione = 0;
  for (const [nome, contenuto] of voci) {
    const n = Buffer.from(nome, "utf8");
    const dati = Buffer.from(contenuto, "utf8");
    const crc = crc32(dati);
    const locale = Buffer.alloc(30);
    locale.writeUInt32LE(0x04034b50, 0);
    locale.writeUInt16LE(20, 4);
    locale.writeUInt32LE(crc, 14);
    locale.writeUInt32LE(dati.length, 18);
    locale.writeUInt32LE(dati.length, 22);
    locale.writeUInt16LE(n.length, 26);
    const centrale = Buffer.alloc(46);
    centrale.writeUInt32LE(0x02014b50, 0);
    centrale.writeUInt16LE(20, 4);
    centrale.writeUInt16LE(20, 6);
    centrale.writeUInt32LE(crc, 16);
    centrale.writeUInt32LE(dati.length, 20);
    centrale.writeUInt32LE(dati.length, 24);
    centrale.writeUInt16LE(n.length, 28);
    centrale.writeUInt32LE(posizione, 42);
    locali.push(locale, n, dati);
    centrali.push(centrale, n);
    posizione += 30 + n.length + dati.length;
  }
  const elenco = Buffer.concat(centrali);
  const fine = Buffer.alloc(22);
  fine.writeUInt32LE(0x06054b50, 0);
  fine.writeUInt16LE(voci.length, 8);
  fine.writeUInt16LE(voci.length, 10);
  fine.writeUInt32LE(elenco.length, 12);
  fine.writeUInt32LE(posizione, 16);
  return Buffer.concat([...locali, elenco, fine]);
}

const xml = (s) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

export function docx(testo) {
  const paragrafi = testo
    .split("\n")
    .map((riga) => `<w:p><w:r><w:t xml:space="preserve">${xml(riga)}</w:t></w:r></w:p>`)
    .join("");
  const intestazione = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
  return zip([
    [
      "[Content_Types].xml",
      `${intestazione}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">` +
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
        '<Default Extension="xml" ContentType="application/xml"/>' +
        '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>' +
        "</Types>",
    ],
    [
      "_rels/.rels",
      `${intestazione}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">` +
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>' +
        "</Relationships>",
    ],
    [
      "word/document.xml",
      `${intestazione}<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>${paragrafi}</w:body></w:document>`,
    ],
  ]);
}

// The probe in the page: the heartbeat, the first key press and paste, and the checks a step
// waits for. The page's policy forbids eval, so everything it runs is written here.
export const SONDA = `
if (!window.__sonda) {
  const s = { gap: 0, ultimo: performance.now(), blocco: 0, ultimoTimer: performance.now(), tappe: {}, eventi: {}, attesa: 0, lunghi: [] };
  const battito = () => {
    const ora = performance.now();
    if (ora - s.ultimo > s.gap) s.gap = ora - s.ultimo;
    s.ultimo = ora;
    requestAnimationFrame(battito);
  };
  requestAnimationFrame(battito);
  const timer = () => {
    const ora = performance.now();
    if (ora - s.ultimoTimer > s.blocco) s.blocco = ora - s.ultimoTimer;
    if (ora - s.ultimoTimer > 100) s.lunghi.push([Math.round(ora), Math.round(ora - s.ultimoTimer)]);
    s.ultimoTimer = ora;
    setTimeout(timer, 0);
  };
  setTimeout(timer, 0);
  for (const tipo of ["keydown", "paste"]) {
    document.addEventListener(tipo, () => { if (s.eventi[tipo] === undefined) s.eventi[tipo] = performance.now(); }, true);
  }
  const quanti = () => Number(/(\\d+) element/.exec(document.querySelector(".scan-bar-dettaglio")?.textContent ?? "")?.[1] ?? 0);
  const marchi = () => document.getElementsByClassName("highlight-entity").length;
  const occupata = (sel) => document.querySelector(sel + '[aria-busy="true"]') !== null;
  const scorritore = () => document.querySelector(".cassetto-dettagli");
  const controlli = {
    incollato: () => document.querySelector(".editor-originale").value.length === s.attesa,
    conteggio: () => quanti() > 0,
    primo: () => marchi() > 0,
    tutti: () => quanti() > 0 && marchi() === quanti() && !occupata(".vista-evidenziata"),
    riga: () => document.querySelector(".scanned-row") !== null,
    inFondo: () => {
      const e = scorritore();
      const r = e.getBoundingClientRect();
      const sotto = document.elementFromPoint(r.left + r.width / 2, r.bottom - 30);
      return sotto !== null && sotto.closest(".scanned-row") !== null;
    },
    chip: () => document.querySelector(".vista-protetta .placeholder-chip") !== null,
    protetto: () => document.querySelector(".vista-protetta .placeholder-chip") !== null && !occupata(".vista-protetta"),
    controllato: () => document.querySelector(".scan-bar-titolo.situazione-rilevatiNonControllati") === null,
  };
  // Records when each check first holds and the frame after it; all hold: s.fatto.
  s.attendi = (nomi) => {
    s.tappe = {};
    s.fatto = false;
    const prova = () => {
      for (const nome of nomi) {
        if (s.tappe[nome] === undefined && controlli[nome]()) {
          const ora = performance.now();
          s.tappe[nome] = ora;
          requestAnimationFrame(() => { s.tappe[nome + "Dipinto"] = performance.now(); });
        }
      }
      if (nomi.every((n) => s.tappe[n] !== undefined)) {
        requestAnimationFrame(() => requestAnimationFrame(() => { s.fatto = true; }));
        return;
      }
      setTimeout(prova, 50);
    };
    prova();
  };
  // Each command's sending and answer, when the channel lets itself be wrapped.
  s.comandi = [];
  try {
    const canale = window.webkit.messageHandlers.invoke;
    const posta = canale.postMessage.bind(canale);
    canale.postMessage = (m) => {
      const voce = { cmd: m?.cmd, inviato: performance.now() };
      s.comandi.push(voce);
      const fine = () => { voce.risposto = performance.now(); };
      return posta(m).then((r) => { fine(); return r; }, (e) => { fine(); throw e; });
    };
  } catch (e) {}
  s.azzera = () => {
    s.gap = 0;
    s.blocco = 0;
    s.ultimo = s.ultimoTimer = performance.now();
    s.eventi = {};
    s.lunghi = [];
  };
  window.__sonda = s;
}
return true;`;

// A script in the page with its own, long wait: a blocked page answers late, not never.
export async function esegui(sessione, script, ...args) {
  const risposta = await fetch(`${sessione.base}/session/${sessione.id}/execute/sync`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ script, args }),
    signal: AbortSignal.timeout(ATTESA_MS),
  });
  const { value } = await risposta.json();
  if (!risposta.ok) throw new Error(`execute: ${value?.error}: ${value?.message}`);
  return value;
}

// The web engine's main thread of the program now measured (its scheduler record), and the
// milliseconds it has run and has waited, ready, for a processor: on a busy machine the waits make
// the page's blocks longer than the page's own work.
let filo = null;

function trovaFilo(cartella) {
  const programma = readFileSync(join(cartella, "pid"), "utf8").trim();
  for (const voce of readdirSync("/proc")) {
    if (!/^\d+$/.test(voce)) continue;
    try {
      const stato = readFileSync(`/proc/${voce}/stat`, "utf8");
      const [, nome, resto] = /^\d+ \((.*)\) (.*)$/s.exec(stato);
      if (nome.startsWith("WebKitWebProces") && resto.split(" ")[1] === programma) {
        return `/proc/${voce}/task/${voce}/schedstat`;
      }
    } catch {
      // gone meanwhile
    }
  }
  return null;
}

function letturaFilo() {
  if (!filo) return null;
  try {
    const [corsa, attesa] = readFileSync(filo, "utf8").trim().split(" ").map(Number);
    return [corsa / 1e6, attesa / 1e6];
  } catch {
    return null;
  }
}

// Waits until every check of the step holds; gives the step's times from `inizio` (ms) and the
// longest gap of the heartbeat, which runs from the step's start to its end.
async function aspettaTappe(sessione, inizio, filoPrima = null) {
  const fine = Date.now() + ATTESA_MS;
  for (;;) {
    const stato = await esegui(
      sessione,
      `const s = window.__sonda;
       return s.fatto ? { tappe: s.tappe, gap: s.gap, blocco: s.blocco, eventi: s.eventi, lunghi: s.lunghi, comandi: s.comandi } : null;`,
    );
    if (stato) {
      const t0 = inizio === "tasto" ? stato.eventi.keydown : inizio;
      const tempi = {};
      for (const [nome, t] of Object.entries(stato.tappe)) tempi[nome] = Math.round(t - t0);
      const dopo = (t) => Math.round(t - t0);
      const filoDopo = letturaFilo();
      return {
        tempi,
        fotogrammi: Math.round(stato.gap),
        blocco: Math.round(stato.blocco),
        // The main thread over the step: run, and waited for a processor.
        ...(filoPrima && filoDopo
          ? { filoCorsa: Math.round(filoDopo[0] - filoPrima[0]), filoAttesa: Math.round(filoDopo[1] - filoPrima[1]) }
          : {}),
        // Each block over 100 ms (from, length) and each command (sent, answered), from the start.
        blocchi: stato.lunghi
          .filter(([fine]) => fine >= t0)
          .map(([fine, durata]) => `${dopo(fine - durata)}+${durata}`)
          .join(" "),
        comandi: stato.comandi
          .filter((c) => c.inviato >= t0 && c.risposto !== undefined)
          .map((c) => `${c.cmd} ${dopo(c.inviato)}-${dopo(c.risposto)}`)
          .join(", "),
      };
    }
    if (Date.now() > fine) throw new Error("il passo non è finito in tempo");
    await new Promise((r) => setTimeout(r, 250));
  }
}

// Clicks the enabled button whose text is `testo` inside `dove` and starts the checks; gives the
// click's time in the page.
const CLIC = `
const [testo, dove, nomi] = arguments;
const b = [...document.querySelectorAll(dove + " button")].find((b) => b.textContent.trim() === testo && !b.disabled);
if (!b) return null;
const s = window.__sonda;
s.azzera();
const t = performance.now();
s.attendi(nomi);
b.click();
return t;`;

export async function clicEAttendi(sessione, testo, nomi, dove = "body") {
  const prima = letturaFilo();
  const t = await esegui(sessione, CLIC, testo, dove, nomi);
  if (t === null) throw new Error(`nessun bottone attivo "${testo}"`);
  return aspettaTappe(sessione, t, prima);
}

// The heartbeats of the page at rest for two seconds: the floor of the figures above.
async function quiete(sessione) {
  await esegui(sessione, "window.__sonda.azzera(); return true;");
  await new Promise((r) => setTimeout(r, 2000));
  const { gap, blocco } = await esegui(sessione, "return { gap: window.__sonda.gap, blocco: window.__sonda.blocco };");
  return { fotogrammi: Math.round(gap), blocco: Math.round(blocco) };
}

async function avvia(nome) {
  const p = await avviaProgramma(join(QUI, `${nome}.e2e.mjs`));
  const a = azioni(p);
  if (await a.attendiValore(`document.querySelector(".tutorial")`)) await a.premiBottone("Inizia a lavorare");
  await a.attendiValore(`document.querySelector(".workspace")?.offsetParent !== null`);
  await esegui(p.sessione, SONDA);
  filo = trovaFilo(p.cartella);
  return { p, a };
}

async function giroTesto(testo, soloIncolla) {
  const { p } = await avvia("pagina-testo");
  try {
    const s = p.sessione;
    const risultati = { quiete: await quiete(s) };
    await esegui(
      s,
      `window.webkit.messageHandlers.servizi.postMessage({ cmd: "clipboardWriteText", args: { text: arguments[0] } });
       return true;`,
      testo,
    );
    await new Promise((r) => setTimeout(r, 500));
    await esegui(
      s,
      `const s = window.__sonda; s.attesa = arguments[0]; document.querySelector(".editor-originale").focus();
       s.azzera(); s.attendi(["incollato"]); return true;`,
      testo.length,
    );
    const filoPrima = letturaFilo();
    await s.comando("POST", "/actions", {
      actions: [
        {
          type: "key",
          id: "tastiera",
          actions: [
            { type: "keyDown", value: "\uE009" },
            { type: "keyDown", value: "v" },
            { type: "keyUp", value: "v" },
            { type: "keyUp", value: "\uE009" },
          ],
        },
      ],
    });
    risultati.incolla = await aspettaTappe(s, "tasto", filoPrima);
    if (soloIncolla) return risultati;
    risultati.rileva = await clicEAttendi(s, "Rileva dati sensibili", ["conteggio", "primo", "tutti"]);
    risultati.rileva.evidenze = await esegui(s, `return document.getElementsByClassName("highlight-entity").length;`);
    await esegui(s, `window.scrollTo(0, 0); return true;`);
    risultati.cassetto = await clicEAttendi(s, "Vedi elementi scansionati", []);
    risultati.dettagli = await clicEAttendi(s, "Mostra dettagli", ["riga"], ".scanned-drawer-overlay");
    risultati.inFondo = await (async () => {
      const prima = letturaFilo();
      const t = await esegui(
        s,
        `const s = window.__sonda; s.azzera(); const t = performance.now(); s.attendi(["inFondo"]);
         const e = document.querySelector(".cassetto-dettagli"); e.scrollTop = e.scrollHeight; return t;`,
      );
      return aspettaTappe(s, t, prima);
    })();
    await clicEAttendi(s, "Chiudi", [], ".cassetto-piede");
    risultati.proteggi = await clicEAttendi(s, "Proteggi testo", ["chip", "protetto", "controllato"]);
    return risultati;
  } finally {
    await p.ferma();
  }
}

async function giroDocx(file) {
  const { p, a } = await avvia("pagina-docx");
  try {
    const lascia = `window.__mirvessaTrascinamento({ type: "drop", paths: [arguments[0]] }); return true;`;
    await esegui(p.sessione, lascia, file);
    await a.attendiValore(`document.querySelector(".editor-originale").value.length > 0`);
    await a.dipinta();
    const risultati = { quiete: await quiete(p.sessione) };
    risultati.rileva = await clicEAttendi(p.sessione, "Rileva dati sensibili", ["conteggio", "primo", "tutti"]);
    return risultati;
  } finally {
    await p.ferma();
  }
}

function mediana(valori) {
  const ordinati = [...valori].sort((x, y) => x - y);
  return ordinati[Math.floor(ordinati.length / 2)];
}

async function main() {
  const o = opzioni(process.argv.slice(2));
  const testo = contratto(o.pagine);
  const fileDocx = join(process.env.TMPDIR ?? "/tmp", `mirvessa-pagina-${process.pid}.docx`);
  writeFileSync(fileDocx, docx(contratto(o.docxPagine)));
  console.error(`testo: ${Buffer.byteLength(testo)} byte (${o.pagine} pagine); docx: ${o.docxPagine} pagine`);
  const giri = [];
  try {
    for (let g = 0; g < o.giri; ++g) {
      const giro = { testo: await giroTesto(testo, o.soloIncolla) };
      if (!o.soloIncolla) giro.docx = await giroDocx(fileDocx);
      console.log(JSON.stringify(giro));
      giri.push(giro);
    }
  } finally {
    rmSync(fileDocx, { force: true });
  }
  // The medians over the rounds, step by step.
  const righe = [];
  const visita = (prefisso, oggetto, cammino) => {
    for (const [k, v] of Object.entries(oggetto)) {
      if (typeof v === "number") righe.push([`${prefisso}.${k}`, mediana(giri.map((x) => cammino(x)?.[k]))]);
      else if (typeof v === "string" && giri.length === 1) righe.push([`${prefisso}.${k}`, v]);
      else if (v && typeof v === "object") visita(`${prefisso}.${k}`, v, (x) => cammino(x)?.[k]);
    }
  };
  visita("testo", giri[0].testo, (x) => x.testo);
  if (giri[0].docx) visita("docx", giri[0].docx, (x) => x.docx);
  for (const [nome, valore] of righe) console.log(`${nome.padEnd(40)} ${valore}`);
  if (o.json) writeFileSync(o.json, JSON.stringify(giri, null, 2));
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  main().catch((errore) => {
    console.error(errore);
    process.exit(1);
  });
}
