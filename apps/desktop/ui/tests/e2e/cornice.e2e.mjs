// The frame on a fresh data directory: no banner, every view reachable from the sidebar, the
// glossary button and the user menu, a screenshot of each; an unreadable retention period brings
// the retention banner; the close button ends the program.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { azioni } from "./azioni.mjs";
import { avviaProgramma } from "./programma.mjs";

let p;
let comando;
beforeAll(async () => {
  p = await avviaProgramma(new URL(import.meta.url).pathname);
  ({ comando } = azioni(p));
});
afterAll(async () => {
  await p?.ferma();
});

// Presses the button inside `contenitore` whose text or accessible name is `nome`.
async function premi(contenitore, nome) {
  const premuto = await p.sessione.esegui(
    `const b = [...document.querySelectorAll(arguments[0] + " button")]
       .find((e) => e.textContent.trim() === arguments[1] || e.getAttribute("aria-label") === arguments[1]);
     if (b) b.click();
     return Boolean(b);`,
    contenitore,
    nome,
  );
  expect(premuto, `${contenitore} "${nome}"`).toBe(true);
}

const testo = (selettore) =>
  p.sessione.esegui(`return document.querySelector(arguments[0])?.textContent ?? null;`, selettore);

// Waits for the frame to show the view `attesa`; answers the view shown then.
async function vistaMostrata(attesa) {
  const fine = Date.now() + 5_000;
  let vista = null;
  while (Date.now() < fine) {
    vista = await p.sessione.esegui(`return document.querySelector(".shell-content")?.dataset.vista ?? null;`);
    if (vista === attesa) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  return vista;
}

// The screen shown in the content area: the workspace's place while it is not hidden, else the
// screen after it.
const schermataMostrata = () =>
  p.sessione.esegui(
    `const c = [...document.querySelector(".shell-content").children].filter((e) => !e.classList.contains("banner"));
     const w = c.find((e) => e.classList.contains("vista-workspace"));
     const altre = c.filter((e) => e !== w);
     return { workspace: !w.hidden, altre: altre.length };`,
  );

const evidenziate = () =>
  p.sessione.esegui(`return [...document.querySelectorAll(".sidebar .voce-nav.attiva")].map((e) => e.textContent);`);

describe("la cornice", () => {
  it("starts on the tutorial, with neither banner on a fresh data directory", async () => {
    expect(await vistaMostrata("tutorial")).toBe("tutorial");
    expect(await testo(".tutorial h1")).toBe("Come funziona");
    const retention = await comando("leggi_retention");
    expect(retention.ok.politica).toEqual({ tipo: "giorni", giorni: 30 });
    const aggiornamenti = await comando("controlla_aggiornamenti");
    expect(aggiornamenti.ok).toMatchObject({
      disponibile: false,
      motivo: "rete non raggiungibile: indirizzo degli aggiornamenti non configurato",
    });
    // The page's own check runs 3 s after the frame shows.
    await new Promise((r) => setTimeout(r, 3_500));
    expect(await p.sessione.esegui(`return document.querySelectorAll('[role="status"]').length;`)).toBe(0);
    expect(await testo(".badge-dizionari")).toBe("0");
    await p.passo("tutorial");
    await premi(".tutorial", "Inizia a lavorare");
    expect(await vistaMostrata("workspace")).toBe("workspace");
    expect(await schermataMostrata()).toEqual({ workspace: true, altre: 0 });
    await p.passo("workspace");
  });

  it.each([
    [".sidebar", "Dizionari di settore", "dictionaries", ["Dizionari di settore"], "dizionari"],
    [".sidebar", "Vocabolario personale", "vocabulary", ["Vocabolario personale"], "vocabolario"],
    [".sidebar", "Workspace", "workspace", ["Workspace"], "di-nuovo-workspace"],
    [".top-bar", "Glossario esteso0", "dictionaries", ["Dizionari di settore"], "dal-glossario"],
    [".menu-utente", "Impostazioni", "settings", [], "impostazioni"],
    [".menu-utente", "Come funziona", "tutorial", [], "tutorial-dal-menu"],
  ])('%s "%s" shows %s', async (contenitore, pulsante, vista, voci, passo) => {
    if (contenitore === ".menu-utente") await premi(".top-bar", "Menu utente");
    await premi(contenitore, pulsante);
    expect(await vistaMostrata(vista)).toBe(vista);
    expect(await schermataMostrata()).toEqual(
      vista === "workspace" ? { workspace: true, altre: 0 } : { workspace: false, altre: 1 },
    );
    expect(await evidenziate()).toEqual(voci);
    await p.passo(passo);
  });

  it("shows the retention banner once the stored period cannot be read", async () => {
    const db = join(p.cartella, "dati", "documenti.db");
    execFileSync("python3", [
      "-c",
      `import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("UPDATE impostazione SET valore = 'x' WHERE chiave = 'retention_giorni'")
c.commit()
print(c.total_changes)`,
      db,
    ]);
    expect((await comando("leggi_retention")).ok.politica).toEqual({ tipo: "non_scelta" });
    await p.sessione.esegui(`window.dispatchEvent(new Event("mirvessa:retention-cambiata"));`);
    const fine = Date.now() + 5_000;
    while (Date.now() < fine && (await testo(".banner-retention strong")) === null)
      await new Promise((r) => setTimeout(r, 100));
    expect(await testo(".banner-retention strong")).toBe("Scegli per quanto tempo conservare i documenti");
    await p.passo("banner-retention");
    await premi(".banner-retention", "Scegli ora");
    expect(await vistaMostrata("settings")).toBe("settings");
    expect(await testo(".banner-retention strong")).toBe("Scegli per quanto tempo conservare i documenti");
  });

  it("ends the program with the close button", async () => {
    const pid = Number(readFileSync(join(p.cartella, "pid"), "utf8"));
    await premi(".pulsanti-finestra", "Chiudi").catch(() => {});
    let vivo = true;
    for (let i = 0; i < 100 && vivo; ++i) {
      await new Promise((r) => setTimeout(r, 100));
      try {
        process.kill(pid, 0);
      } catch {
        vivo = false;
      }
    }
    expect(vivo).toBe(false);
    expect(existsSync(join(p.cartella, "dati", "documenti.db"))).toBe(true);
  });
});
