// The exits on the real program: a letter dropped, detected, one finding confirmed in the
// scanned-items drawer, protected and re-read; then copied, exported as Word and attested.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { azioni } from "./azioni.mjs";
import { avviaProgramma } from "./programma.mjs";

const LETTERA = fileURLToPath(new URL("./documenti/lettera.txt", import.meta.url));

let p;
let uscita;
let attendi, premi, clicca, mostra;
beforeAll(async () => {
  p = await avviaProgramma(new URL(import.meta.url).pathname);
  ({ attendiValore: attendi, premiBottone: premi, clicca, mostra } = azioni(p));
  uscita = join(p.cartella, "uscita");
  mkdirSync(uscita, { recursive: true });
});
afterAll(async () => {
  await p?.ferma();
});
const premiNome = (nome) => clicca(`//button[@aria-label=${JSON.stringify(nome)}]`);

// The next save dialog is accepted with `percorso`.
function rispondiSalva(percorso) {
  writeFileSync(join(p.cartella, "dialoghi", "risposte"), `accetta\t${percorso}\n`);
}

describe("le uscite", () => {
  it("confirms the tax code in the scanned-items drawer", async () => {
    if (await attendi(`document.querySelector(".tutorial")`)) await premi("Inizia a lavorare");
    expect(await attendi(`document.querySelector(".workspace")?.offsetParent !== null`)).toBe(true);
    await p.sessione.esegui(`window.__mirvessaTrascinamento({ type: "drop", paths: [arguments[0]] });`, LETTERA);
    expect(await attendi(`document.querySelector(".editor-originale").value`)).toContain("RSSMRA85T10H501O");
    await premi("Rileva dati sensibili");
    expect(await attendi(`document.querySelectorAll(".highlight-entity").length > 0`)).toBe(true);
    await premi("Vedi elementi scansionati");
    expect(await attendi(`document.querySelector(".scanned-drawer-overlay [role=dialog]")`)).toBeTruthy();
    await premi("Mostra dettagli");
    const riga = `//tr[contains(@class,"scanned-row")][td[2][normalize-space(.)="Codice fiscale"]]`;
    await clicca(`${riga}//button[@aria-label="Conferma"]`);
    await premi("Verificate");
    const verificate = await attendi(
      `[...document.querySelectorAll(".scanned-row")].map((r) => r.cells[1].textContent).join()`,
    );
    expect(verificate).toBe("Codice fiscale");
    await p.passo("cassetto-elementi");
    await clicca(`//footer[@class="cassetto-piede"]/button`);
    expect(await attendi(`!document.querySelector(".scanned-drawer-overlay")`)).toBe(true);
  });

  it("opens the exits once the protected text was checked and re-read", async () => {
    await premi("Proteggi testo");
    expect(await attendi(`document.querySelectorAll(".vista-protetta .placeholder-chip").length > 0`)).toBe(true);
    await premi("Ho riletto il testo protetto: nessun dato personale è rimasto in chiaro");
    expect(await mostra("Rilettura confermata da te. Copia ed esportazione sono sbloccate.")).toBe(true);
    expect(await attendi(`document.querySelector(".scan-bar-titolo").textContent`)).toBe("Scansione completata");
    expect(await p.sessione.esegui(`return document.querySelector(".gate-banner") === null`)).toBe(true);
    const chip = await p.sessione.esegui(
      `return [...document.querySelectorAll(".vista-protetta .placeholder-chip")].map((c) => c.textContent)`,
    );
    expect(chip).toContain("[CODICE_FISCALE_1]");
    await p.passo("vista-protetta");
  });

  it("copies the protected text", async () => {
    const protetto = await p.sessione.esegui(`return document.querySelector(".vista-protetta").textContent`);
    await premiNome("Copia testo protetto");
    const appunti = join(p.cartella, "dialoghi", "appunti");
    for (let i = 0; i < 100 && !existsSync(appunti); ++i) await new Promise((r) => setTimeout(r, 100));
    expect(readFileSync(appunti, "utf8")).toBe(`${protetto}\n`);
  });

  it("exports the protected text as Word", async () => {
    const destinazione = join(uscita, "lettera-protetto.docx");
    rispondiSalva(destinazione);
    await clicca(`//button[@aria-haspopup="menu"][contains(normalize-space(.),"Esporta")]`);
    expect(await attendi(`document.querySelector("[role=menu]")`)).toBeTruthy();
    await p.passo("riga-azioni");
    await clicca(`//button[@role="menuitem"][normalize-space(.)="Word (DOCX)"]`);
    expect(await attendi(`document.querySelector(".export-notice")?.textContent`)).toBe("Documento esportato");
    expect(readFileSync(destinazione).subarray(0, 2).toString("latin1")).toBe("PK");
    const visto = readFileSync(join(p.cartella, "dialoghi", "visti"), "utf8").trim().split("\n").pop();
    expect(visto).toContain("nome=lettera-protetto.docx");
    expect(visto).toContain("filtri=DOCX");
  });

  it("attests the letter as PDF with its data file", async () => {
    const destinazione = join(uscita, "lettera-attestazione.pdf");
    rispondiSalva(destinazione);
    await clicca(`//button[@aria-haspopup="menu"][contains(normalize-space(.),"Attestazione")]`);
    await clicca(`//button[@role="menuitem"][normalize-space(.)="PDF"]`);
    const fatta = "Attestazione salvata, insieme al file dati per verificarla.";
    expect(await attendi(`document.querySelector(".export-notice")?.textContent === arguments[0]`, fatta)).toBe(true);
    expect(readFileSync(destinazione).subarray(0, 4).toString("latin1")).toBe("%PDF");
    expect(JSON.parse(readFileSync(join(uscita, "lettera-attestazione.json"), "utf8"))).toBeTypeOf("object");
  });
});
