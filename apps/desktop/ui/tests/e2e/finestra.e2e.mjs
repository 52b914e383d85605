// What the workspace draws stays inside a 1440 x 900 window on a contract of three pages: the
// scanned-items drawer opens below the top bar and keeps its title and filters in sight while its
// rows scroll; the notices of "Oscura selezione", of an export and of an attestation are shown
// inside the window wherever the page has scrolled to.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { azioni } from "./azioni.mjs";
import { avviaProgramma } from "./programma.mjs";

// Forty clauses, each naming its own contact: long enough for three pages and for more rows than
// the drawer shows at once. The supplier's name is the one datum the detection misses.
const CONTRATTO = [
  "Contratto di fornitura tra il Comune e Officine Brambilla",
  ...Array.from(
    { length: 40 },
    (_, i) =>
      `Art. ${i + 1}. Il fornitore esegue le prestazioni descritte in questo articolo con la diligenza ` +
      `richiesta dalla natura dell'incarico, secondo il calendario concordato tra le parti e nel rispetto ` +
      `delle norme tecniche vigenti. Per ogni comunicazione scrive a referente${i + 1}@example.it.`,
  ),
].join("\n");

let p;
let a;
let uscita;
beforeAll(async () => {
  p = await avviaProgramma(new URL(import.meta.url).pathname);
  a = azioni(p);
  uscita = join(p.cartella, "uscita");
  mkdirSync(uscita, { recursive: true });
});
afterAll(async () => {
  await p?.ferma();
});

// From now on every notice that appears is measured at once, as the person would see it then:
// its text, its rectangle, the window's size and the bottom of the top bar.
function misuraAvvisi() {
  return a.esegui(
    `window.__avvisiVisti = [];
     new MutationObserver(() => {
       const n = document.querySelector(".export-notice");
       if (!n || window.__avvisiVisti.some((v) => v.testo === n.textContent)) return;
       const r = n.getBoundingClientRect();
       window.__avvisiVisti.push({
         testo: n.textContent,
         stato: n.closest('[role="status"]') !== null,
         rettangolo: { sopra: r.top, sinistra: r.left, sotto: r.bottom, destra: r.right },
         finestra: { larghezza: innerWidth, altezza: innerHeight },
         barra: document.querySelector(".top-bar")?.getBoundingClientRect().bottom ?? 0,
       });
     }).observe(document.body, { childList: true, subtree: true, characterData: true });`,
  );
}

// The first notice seen that begins with `testo`. The export or attestation behind it may take long
// on a loaded machine: its notice is measured when it shows, so waiting longer only waits for it.
async function avvisoVisto(testo) {
  const visto = await a
    .attendi(`return window.__avvisiVisti.find((v) => v.testo.startsWith(arguments[0])) ?? null;`, [testo], 120_000)
    .catch(() => null);
  if (!visto) {
    // What the page showed instead: the notices seen so far and any alert line.
    const pagina = await a.esegui(
      `return JSON.stringify({ avvisi: window.__avvisiVisti.map((v) => v.testo),
         allarmi: [...document.querySelectorAll('[role="alert"]')].map((e) => e.textContent),
         menu: document.querySelector('[role="menu"]') !== null });`,
    );
    const dialoghi = join(p.cartella, "dialoghi", "visti");
    const visti = existsSync(dialoghi) ? readFileSync(dialoghi, "utf8") : "";
    expect(visto, `nessun avviso "${testo}": ${pagina}; dialoghi: ${visti}`).toBeTruthy();
  }
  return visto;
}

// Inside the window and below its top bar, in a status region.
function dentroLaFinestra(visto) {
  const { rettangolo: r, finestra: f } = visto;
  const come = JSON.stringify(visto);
  expect(visto.stato, come).toBe(true);
  expect(f, come).toEqual({ larghezza: 1440, altezza: 900 });
  expect(r.sopra, come).toBeGreaterThanOrEqual(visto.barra);
  expect(r.sotto, come).toBeLessThanOrEqual(f.altezza);
  expect(r.sinistra, come).toBeGreaterThanOrEqual(0);
  expect(r.destra, come).toBeLessThanOrEqual(f.larghezza);
  expect(r.sotto - r.sopra, come).toBeGreaterThan(0);
}

// Resolves once the element at `xpath` has kept its place for three frames and 300 ms: the page
// may still be moving under the pointer (the gate's banner has just gone from above the action
// row, the page scrolls to bring the row into view), and a click given then can land beside it.
function fermo(xpath) {
  return p.sessione.eseguiAsync(
    `const trova = () => document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null)
       .singleNodeValue;
     const fine = Date.now() + 20000;
     let prima = "";
     let uguali = 0;
     const prova = () => {
       const e = trova();
       const r = e?.getBoundingClientRect();
       const ora = r ? [r.top, r.left, r.width, r.height].join(",") : "";
       uguali = ora !== "" && ora === prima ? uguali + 1 : 0;
       prima = ora;
       if (uguali >= 3 || Date.now() > fine) return setTimeout(() => done(uguali >= 3), 300);
       requestAnimationFrame(prova);
     };
     prova();`,
    xpath,
  );
}

// Chooses `voce` of the action row's menu `menu`, its save dialog answered with `destinazione`,
// and gives the file written once the notice `avviso` was seen inside the window.
async function dalMenu(menu, voce, destinazione, avviso) {
  writeFileSync(join(p.cartella, "dialoghi", "risposte"), `accetta\t${destinazione}\n`);
  const bottoneMenu = `//button[@aria-haspopup="menu"][contains(normalize-space(.),${JSON.stringify(menu)})]`;
  const espanso = `return document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null)
    .singleNodeValue?.getAttribute("aria-expanded") === arguments[1];`;
  await fermo(bottoneMenu);
  await apri(bottoneMenu, espanso);
  const bottoneVoce = `//button[@role="menuitem"][normalize-space(.)=${JSON.stringify(voce)}]`;
  // Choosing the entry closes the menu: while it stays open, the click did not reach the entry.
  for (let prova = 0; prova < 3; prova++) {
    await fermo(bottoneVoce);
    await cliccaFermo(bottoneVoce);
    if (await a.attendi(espanso, [bottoneMenu, "false"], 5_000).catch(() => false)) break;
  }
  dentroLaFinestra(await avvisoVisto(avviso));
  return readFileSync(destinazione);
}

// Clicks the element at `xpath`; a click that something drawn over it took (a notice going away,
// the page still moving) is only a click to give again.
async function cliccaFermo(xpath) {
  try {
    await a.clicca(xpath);
  } catch (errore) {
    if (!/intercepted/.test(String(errore?.message))) throw errore;
  }
}

// Clicks the menu button at `xpath` until its menu is open.
async function apri(xpath, espanso) {
  for (let prova = 0; prova < 3; prova++) {
    if (await a.esegui(espanso, xpath, "true")) return;
    await fermo(xpath);
    await cliccaFermo(xpath);
    if (await a.attendi(espanso, [xpath, "true"], 5_000).catch(() => false)) return;
  }
}

// Whether what is drawn at the centre of the first element matching `selettore` is that element.
const alCentro = (selettore) =>
  a.esegui(
    `const e = document.querySelector(arguments[0]);
     const r = e.getBoundingClientRect();
     const trovato = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
     return trovato === e || e.contains(trovato);`,
    selettore,
  );

describe("dentro la finestra", () => {
  it("loads and detects a contract of three pages", async () => {
    if (await a.attendiValore(`document.querySelector(".tutorial")`)) await a.premiBottone("Inizia a lavorare");
    expect(await a.attendiValore(`document.querySelector(".workspace")?.offsetParent !== null`)).toBe(true);
    const file = join(p.cartella, "contratto.txt");
    writeFileSync(file, `${CONTRATTO}\n`);
    await a.esegui(`window.__mirvessaTrascinamento({ type: "drop", paths: [arguments[0]] });`, file);
    expect(await a.attendiValore(`document.querySelector(".editor-originale").value`)).toContain("Art. 40.");
    await a.premiBottone("Rileva dati sensibili");
    const rilevati = `Number(/(\\d+) elementi rilevati/.exec(document.querySelector(".scan-bar").textContent)?.[1]) >= 40`;
    expect(await a.attendiValoreEntro(120_000, rilevati)).toBe(true);
    await misuraAvvisi();
  });

  it("shows the notice of Oscura selezione inside the window", async () => {
    expect(await a.selezionaTesto(".editor-originale", "Officine Brambilla")).toBe(true);
    await a.premiBottone("Oscura selezione");
    dentroLaFinestra(await avvisoVisto("Oscurato e imparato:"));
    expect(
      await a.attendiValore(
        `[...document.querySelectorAll(".highlight-entity")].some((m) => m.textContent === "Officine Brambilla")`,
      ),
    ).toBe(true);
  });

  it("shows the notice of an export at the end of the page inside the window", async () => {
    // Protection and the final check of a three-page contract take long on a loaded machine: the
    // waits are for what the person sees next, as long as the program may need.
    await a.premiBottone("Proteggi testo");
    expect(
      await a.attendiValoreEntro(120_000, `document.querySelector(".vista-protetta .placeholder-chip") !== null`),
    ).toBe(true);
    await a.premiBottone("Ho riletto il testo protetto: nessun dato personale è rimasto in chiaro");
    expect(await a.mostra("Rilettura confermata da te. Copia ed esportazione sono sbloccate.", 120_000)).toBe(true);
    const docx = await dalMenu("Esporta", "Word (DOCX)", join(uscita, "contratto-protetto.docx"), "Documento esportato");
    expect(docx.subarray(0, 2).toString("latin1")).toBe("PK");
    await a.passo("esportato");
  });

  it("shows the notice of an attestation inside the window", async () => {
    const fatta = "Attestazione salvata, insieme al file dati per verificarla.";
    const pdf = await dalMenu("Attestazione", "PDF", join(uscita, "contratto-attestazione.pdf"), fatta);
    expect(pdf.subarray(0, 4).toString("latin1")).toBe("%PDF");
  });

  it("opens the drawer below the top bar and keeps its title and filters in sight while the rows scroll", async () => {
    await a.premiBottone("Vedi elementi scansionati");
    expect(await a.attendiValore(`document.querySelector(".scanned-drawer-overlay [role=dialog]")`)).toBeTruthy();
    await a.dipinta();
    expect(await alCentro(".cassetto-testata h2")).toBe(true);
    await a.premiBottone("Mostra dettagli");
    expect(await a.attendiValore(`document.querySelector(".scanned-row") !== null`)).toBe(true);
    // The rows' scroller is the nearest ancestor of a row that scrolls; it is scrolled to its end.
    const scorso = await a.esegui(
      `let e = document.querySelector(".scanned-row");
       while (e && !(e.scrollHeight > e.clientHeight && /auto|scroll/.test(getComputedStyle(e).overflowY))) e = e.parentElement;
       if (!e) return null;
       const riga = document.querySelector(".scanned-row");
       const prima = riga.getBoundingClientRect().top;
       e.scrollTop = e.scrollHeight;
       return { scrollTop: e.scrollTop, spostata: prima - riga.getBoundingClientRect().top };`,
    );
    expect(scorso?.scrollTop).toBeGreaterThan(0);
    expect(scorso.spostata).toBeGreaterThan(0);
    await a.dipinta();
    expect(await alCentro(".cassetto-testata h2")).toBe(true);
    expect(await alCentro(".cassetto-filtri button")).toBe(true);
    await a.passo("cassetto-scorso");
    await a.clicca(`//footer[@class="cassetto-piede"]/button`);
    expect(await a.attendiValore(`!document.querySelector(".scanned-drawer-overlay")`)).toBe(true);
  });
});
