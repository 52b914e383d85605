// The main road on the real program: a letter dropped, detected, one finding confirmed,
// protected, re-read and exported; saved in the encrypted store; the AI's answer restored and
// exported; then the program started again on the same data, where the stored letter opens
// unchecked.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { avviaProgramma } from "./programma.mjs";
import { Sessione } from "./webdriver.mjs";

const LETTERA = fileURLToPath(new URL("./documenti/lettera.txt", import.meta.url));
const ARTEFATTI = process.env.MIRVESSA_E2E_ARTEFATTI ?? join(process.cwd(), "ui-e2e-artefacts");

let p;
// The session of the program now running: a second start replaces the first.
let sessione;
let uscite;
let scatti = 0;

beforeAll(async () => {
  p = await avviaProgramma(new URL(import.meta.url).pathname);
  sessione = p.sessione;
  uscite = join(p.cartella, "uscite");
  mkdirSync(uscite, { recursive: true });
});
afterAll(async () => {
  if (sessione && sessione !== p?.sessione) await sessione.chiudi().catch(() => {});
  await p?.ferma();
});

async function scatta(descrizione) {
  scatti += 1;
  mkdirSync(ARTEFATTI, { recursive: true });
  const nome = `documenti-salvati-${String(scatti).padStart(2, "0")}-${descrizione}.png`;
  writeFileSync(join(ARTEFATTI, nome), await sessione.schermata());
}

// The answers the dialog hook gives to the next dialogs, one line each.
function risposte(...righe) {
  writeFileSync(join(p.cartella, "dialoghi", "risposte"), righe.map((r) => `${r}\n`).join(""));
}

// Waits in the page until `espressione` (with `arguments` as given) yields a truthy value, and
// gives that value; null after 20 s.
function attendi(espressione, ...args) {
  return sessione.eseguiAsync(
    `const valori = arguments; const fine = Date.now() + 20000;
     const prova = () => {
       let v = null;
       try { v = (function () { return ${espressione}; }).apply(null, valori); } catch (e) { v = null; }
       if (v) return done(v);
       if (Date.now() > fine) return done(null);
       setTimeout(prova, 100);
     };
     prova();`,
    ...args,
  );
}

// The file's text once it is not empty; "" after 60 s.
async function attendiContenuto(percorso) {
  for (let i = 0; i < 600; ++i) {
    const testo = existsSync(percorso) ? readFileSync(percorso, "utf8") : "";
    if (testo !== "") return testo;
    await new Promise((r) => setTimeout(r, 100));
  }
  return "";
}

async function attendiFile(percorso) {
  for (let i = 0; i < 600 && !existsSync(percorso); ++i) await new Promise((r) => setTimeout(r, 100));
  return existsSync(percorso);
}

async function elemento(xpath) {
  const trovato = await sessione.comando("POST", "/element", { using: "xpath", value: xpath });
  return Object.values(trovato)[0];
}

// The first enabled button whose text (a menu button's arrow aside) or accessible label is
// `testo`, once there is one.
async function premi(testo, dentro = "") {
  const t = JSON.stringify(testo);
  const xpath = `${dentro}//button[(normalize-space(.)=${t} or normalize-space(.)=${JSON.stringify(`${testo} ▼`)} or @aria-label=${t}) and not(@disabled)]`;
  const pronto = await attendi(
    `document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue !== null`,
    xpath,
  );
  if (!pronto) throw new Error(`nessun pulsante attivo "${testo}"`);
  await sessione.comando("POST", `/element/${await elemento(xpath)}/click`, {});
}

function testoPagina(testo) {
  return attendi(`document.body.innerText.includes(arguments[0])`, testo);
}

const voceLettera = `//*[@id="sidebar-documenti"]//li[.//*[normalize-space(.)="lettera.txt"]]`;

describe("i documenti salvati", () => {
  it("protects a dropped letter, one finding confirmed, and exports it as Word", async () => {
    if (await attendi(`document.querySelector(".tutorial")`)) await premi("Inizia a lavorare");
    expect(await attendi(`document.querySelector(".workspace")?.offsetParent !== null`)).toBe(true);
    await sessione.esegui(
      `window.__mirvessaTrascinamento({ type: "enter" });
       window.__mirvessaTrascinamento({ type: "drop", paths: [arguments[0]] });`,
      LETTERA,
    );
    expect(await attendi(`document.querySelector(".editor-originale").value`)).toBeTruthy();
    await premi("Rileva dati sensibili");
    await premi("Vedi elementi scansionati");
    expect(await attendi(`document.querySelector(".scanned-drawer-overlay")`)).toBeTruthy();
    await premi("Mostra dettagli");
    await premi("Conferma", `(//*[contains(@class,"scanned-row")])[1]`);
    expect(await attendi(`document.querySelectorAll(".scanned-row").length > 0`)).toBe(true);
    await scatta("elementi-scansionati");
    await premi("Chiudi", `//*[contains(@class,"cassetto-piede")]`);
    await premi("Proteggi testo");
    expect(await attendi(`document.querySelector(".vista-protetta")?.textContent`)).toContain("[CODICE_FISCALE_1]");
    await premi("Ho riletto il testo protetto: nessun dato personale è rimasto in chiaro");
    expect(await testoPagina("Rilettura confermata da te. Copia ed esportazione sono sbloccate.")).toBe(true);
    await scatta("protetto");
    const docx = join(uscite, "lettera-protetto.docx");
    risposte(`accetta\t${docx}`);
    await premi("Esporta");
    await premi("Word (DOCX)");
    expect(await attendiFile(docx)).toBe(true);
    expect(readFileSync(docx).subarray(0, 2).toString()).toBe("PK");
  });

  it("saves the letter into the list as protected", async () => {
    await premi("Salva documento");
    const stato = await attendi(
      `document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue
         ?.querySelector(".documento-stato")?.textContent`,
      voceLettera,
    );
    expect(stato).toBe("Protetto");
    // Written the Italian way whatever the system's locale, as the audit log beside it.
    const quando = await attendi(
      `document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue
         ?.querySelector(".documento-data")?.textContent`,
      voceLettera,
    );
    expect(quando).toMatch(/^\d{1,2} (gen|feb|mar|apr|mag|giu|lug|ago|set|ott|nov|dic) \d{4}, \d\d:\d\d$/);
    expect(await attendi(`!document.body.innerText.includes("Modifiche non salvate")`)).toBe(true);
    await scatta("salvato");
  });

  it("restores the AI's answer and exports it as text", async () => {
    const protetto = await attendi(`document.querySelector(".vista-protetta")?.textContent`);
    const originale = await attendi(`document.querySelector(".editor-originale").value`);
    await premi("Incolla la risposta dell'AI");
    const ingresso = await elemento(`//textarea[@id="ripristino-ingresso"]`);
    await sessione.comando("POST", `/element/${ingresso}/value`, { text: protetto });
    await premi("Ripristina dati");
    expect(await testoPagina("Ripristino completo")).toBe(true);
    const ripristinato = await attendi(`document.querySelector("#ripristino-risultato")?.value`);
    expect(ripristinato).toBe(originale);
    await scatta("ripristino");
    // The chooser takes a name other than the proposed one only by selecting an existing file,
    // whose replacement GTK then asks to confirm.
    const txt = join(uscite, "risposta.txt");
    writeFileSync(txt, "");
    risposte(`accetta\t${txt}`, "accetta");
    await premi("Esporta risultato");
    expect(await attendiContenuto(txt)).toBe(ripristinato);
    await premi("Chiudi sessione");
    expect(await attendi(`document.querySelector(".ripristino-sfondo") === null`)).toBe(true);
  });

  it("lists the letter after a restart and opens it unchecked", async () => {
    const pid = () => Number(readFileSync(join(p.cartella, "pid"), "utf8"));
    const primo = pid();
    await sessione.chiudi();
    for (let i = 0; i < 100; ++i) {
      try {
        process.kill(primo, 0);
      } catch {
        break;
      }
      await new Promise((r) => setTimeout(r, 100));
    }
    sessione = await Sessione.avvia(
      sessione.base,
      { "webkitgtk:browserOptions": { binary: join(p.cartella, "avvio.sh"), args: ["--automation"] } },
      30_000,
    );
    expect(pid()).not.toBe(primo);
    expect(await attendi(`document.evaluate(arguments[0], document, null, 9, null).singleNodeValue !== null`, voceLettera)).toBe(
      true,
    );
    await sessione.comando("POST", `/element/${await elemento(`${voceLettera}//*[@role="button"]`)}/click`, {});
    expect(await attendi(`document.querySelector(".vista-protetta")?.textContent`)).toContain("[CODICE_FISCALE_1]");
    expect(
      await attendi(`document.evaluate(arguments[0], document, null, 9, null).singleNodeValue?.querySelector("[aria-current]") !== null`, voceLettera),
    ).toBe(true);
    // The stored summary asks for the re-reading the default policy wants, and that reason
    // comes first; once it is given, the check that has not run in this run keeps the gate closed.
    expect(await testoPagina("Il testo protetto va riletto prima di uscire")).toBe(true);
    await scatta("riaperto");
    await premi("Ho riletto il testo protetto: nessun dato personale è rimasto in chiaro");
    expect(await testoPagina("Il controllo finale non è ancora stato eseguito su questo testo.")).toBe(true);
    const copia = await attendi(
      `document.evaluate(arguments[0], document, null, 9, null).singleNodeValue`,
      `//button[@aria-label="Copia testo protetto"]`,
    );
    expect(copia).toBeTruthy();
    expect(await sessione.esegui(`return document.querySelector('[aria-label="Copia testo protetto"]').disabled`)).toBe(true);
    await scatta("riaperto-non-controllato");
  });

  it("renames the letter, then deletes it", async () => {
    await premi("Rinomina", voceLettera);
    const campo = await elemento(`//input[contains(@class,"documento-nome-campo")]`);
    await sessione.comando("POST", `/element/${campo}/value`, { text: " Verbale \uE007" });
    const voceVerbale = `//*[@id="sidebar-documenti"]//li[.//*[normalize-space(.)="Verbale"]]`;
    expect(await attendi(`document.evaluate(arguments[0], document, null, 9, null).singleNodeValue !== null`, voceVerbale)).toBe(
      true,
    );
    expect(await sessione.esegui(`return document.querySelector(".documento-nome").textContent`)).toBe("Verbale");
    await scatta("rinominato");
    risposte("accetta");
    // The last button of the entry can sit under the window's scroll bar while the sidebar has
    // no width of its own: it is pressed from the page.
    await sessione.esegui(
      `document.evaluate(arguments[0], document, null, 9, null).singleNodeValue.click();`,
      `${voceVerbale}//button[@aria-label="Elimina"]`,
    );
    expect(await testoPagina("Nessun documento salvato")).toBe(true);
    const visti = readFileSync(join(p.cartella, "dialoghi", "visti"), "utf8");
    expect(visti).toContain("testo=Eliminare definitivamente questo documento? L'operazione non è annullabile.");
    await scatta("eliminato");
  });
});
