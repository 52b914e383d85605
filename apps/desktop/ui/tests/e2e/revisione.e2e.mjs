// The review survives "Oscura selezione" on the real program: one finding confirmed and one
// ignored in the scanned-items drawer, a missed company name obscured and learned; the detection
// that follows keeps both decisions, and the protected text leaves the ignored city in clear.
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { azioni } from "./azioni.mjs";
import { avviaProgramma } from "./programma.mjs";

const VISITA = fileURLToPath(new URL("./documenti/visita.txt", import.meta.url));
const RIGA = (valore) => `//tr[contains(@class,"scanned-row")][td[1][normalize-space(.)=${JSON.stringify(valore)}]]`;

let p;
let a;
beforeAll(async () => {
  p = await avviaProgramma(new URL(import.meta.url).pathname);
  a = azioni(p);
});
afterAll(async () => {
  await p?.ferma();
});

// The values the drawer lists under the status filter `filtro`.
async function valoriFiltrati(filtro) {
  await a.premi(filtro, ".cassetto-filtri");
  await a.attendiValore(`document.querySelector(".cassetto-filtri .active")?.textContent === arguments[0]`, filtro);
  return a.esegui(`return [...document.querySelectorAll(".scanned-row")].map((r) => r.cells[0].textContent)`);
}

async function apriCassetto() {
  await a.premi("Vedi elementi scansionati");
  expect(await a.attendiValore(`document.querySelector(".scanned-drawer-overlay [role=dialog]")`)).toBeTruthy();
}

async function chiudiCassetto() {
  await a.clicca(`//footer[@class="cassetto-piede"]/button`);
  expect(await a.attendiValore(`!document.querySelector(".scanned-drawer-overlay")`)).toBe(true);
}

describe("la revisione dopo Oscura selezione", () => {
  it("confirms the person and ignores the city in the drawer", async () => {
    if (await a.attendiValore(`document.querySelector(".tutorial")`)) await a.premiBottone("Inizia a lavorare");
    expect(await a.attendiValore(`document.querySelector(".workspace")?.offsetParent !== null`)).toBe(true);
    await a.esegui(`window.__mirvessaTrascinamento({ type: "drop", paths: [arguments[0]] });`, VISITA);
    expect(await a.attendiValore(`document.querySelector(".editor-originale").value`)).toContain("Officine Brambilla");
    await a.premiBottone("Rileva dati sensibili");
    expect(await a.attendiValore(`document.querySelectorAll(".highlight-entity").length > 0`)).toBe(true);
    await apriCassetto();
    await a.premiBottone("Mostra dettagli");
    await a.clicca(`${RIGA("Mario Rossi")}//button[@aria-label="Conferma"]`);
    await a.clicca(`${RIGA("Roma")}//button[@aria-label="Ignora"]`);
    expect(await valoriFiltrati("Verificate")).toEqual(["Mario Rossi"]);
    expect(await valoriFiltrati("Ignorate")).toEqual(["Roma"]);
    await a.premi("Tutte", ".cassetto-filtri");
    await a.passo("decisioni-prese");
    await chiudiCassetto();
  });

  it("obscures the missed company and keeps both decisions through the detection that follows", async () => {
    expect(await a.selezionaTesto(".editor-originale", "Officine Brambilla")).toBe(true);
    await a.attendiValore(`!document.querySelector(".oscura-selezione button").disabled`);
    await a.esegui(
      `const lista = document.querySelector(".oscura-selezione select");
       Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(lista, "Azienda");
       lista.dispatchEvent(new Event("change", { bubbles: true }));`,
    );
    await a.premiBottone("Oscura selezione");
    const marcato = await a.attendiValore(
      `[...document.querySelectorAll(".highlight-entity")].some((m) => m.textContent === "Officine Brambilla")`,
    );
    expect(marcato).toBe(true);
    await apriCassetto();
    expect(await valoriFiltrati("Verificate")).toEqual(["Mario Rossi"]);
    expect(await valoriFiltrati("Ignorate")).toEqual(["Roma"]);
    expect(await valoriFiltrati("Da rivedere")).toContain("Officine Brambilla");
    await a.passo("decisioni-tenute");
    await a.premi("Tutte", ".cassetto-filtri");
    await chiudiCassetto();
  });

  it("protects the text with the ignored city in clear and the learned company replaced", async () => {
    await a.premiBottone("Proteggi testo");
    const protetto = await a.attendiValore(
      `document.querySelector(".vista-protetta .placeholder-chip") && document.querySelector(".vista-protetta").textContent`,
    );
    expect(protetto).toContain("Roma");
    expect(protetto).toMatch(/\[AZIENDA_\d+\]/);
    expect(protetto).not.toContain("Officine Brambilla");
    expect(protetto).not.toContain("Mario Rossi");
    await a.passo("protetto");
  });
});
