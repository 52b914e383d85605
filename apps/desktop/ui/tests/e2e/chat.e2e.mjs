import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { avviaProgramma } from "./programma.mjs";

let p;
beforeAll(async () => {
  p = await avviaProgramma(new URL(import.meta.url).pathname);
});
afterAll(async () => {
  await p?.ferma();
});

const esegui = (script, ...args) => p.sessione.esegui(script, ...args);

// A screenshot once the page has painted what the last step changed.
async function passo(descrizione) {
  await p.sessione.eseguiAsync(`requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 300)));`);
  await p.passo(descrizione);
}

// Polls `script` until it returns something truthy.
async function attendi(script, args = [], entroMs = 30_000) {
  const fine = Date.now() + entroMs;
  for (;;) {
    const valore = await esegui(script, ...args);
    if (valore) return valore;
    if (Date.now() > fine) throw new Error(`atteso invano: ${script}`);
    await new Promise((r) => setTimeout(r, 150));
  }
}

// Presses the enabled button (or tab) whose text is `testo`, once it exists.
function premi(testo) {
  return attendi(
    `const b = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === arguments[0] && !b.disabled);
     if (!b) return false;
     b.click();
     return true;`,
    [testo],
  );
}

function tasto(valore) {
  return p.sessione.comando("POST", "/actions", {
    actions: [
      {
        type: "key",
        id: "tastiera",
        actions: [
          { type: "keyDown", value: valore },
          { type: "keyUp", value: valore },
        ],
      },
    ],
  });
}

const ESC = "\uE00C";
const TESTO =
  "Contratto di locazione tra Mario Rossi, codice fiscale RSSMRA80A01H501U, e la società Alfa. " +
  "Per comunicazioni scrivere a mario.rossi@example.it.";

describe("la chat sulla strada principale", () => {
  it("after the confirmed re-reading asks to connect the API keys", async () => {
    // The first start's tutorial, then the workspace.
    await premi("Inizia a lavorare");
    await attendi(`return document.querySelector("textarea.editor-originale") !== null`);
    await esegui(
      `const area = document.querySelector("textarea.editor-originale");
       Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(area, arguments[0]);
       area.dispatchEvent(new Event("input", { bubbles: true }));`,
      TESTO,
    );
    await premi("Rileva dati sensibili");
    await premi("Proteggi testo");
    await attendi(`return (document.querySelector(".vista-protetta")?.textContent ?? "").includes("[CODICE_FISCALE_1]")`);
    await premi("Ho riletto il testo protetto: nessun dato personale è rimasto in chiaro");
    await attendi(`return document.body.textContent.includes("Rilettura confermata da te.")`);
    await premi("Chat AI");
    const avviso = await attendi(
      `const p = document.querySelector("#pannello-chat .chat-avviso");
       return p && !document.querySelector("#pannello-chat").hidden ? p.textContent : null;`,
    );
    expect(avviso).toBe("Collega le chiavi API per chattare con un modello.Collega le chiavi API");
    expect(await esegui(`return document.querySelector("#chat-bozza").disabled`)).toBe(false);
    await passo("scheda-chat");
  });

  it("opens the key dialog with the three providers not connected, and Escape closes it", async () => {
    await premi("Chiavi API");
    const sezioni = await attendi(
      `const d = document.querySelector('[role="dialog"]');
       if (!d) return null;
       return {
         titolo: d.querySelector("h2").textContent,
         sezioni: [...d.querySelectorAll("section")].map((s) => [s.querySelector("h3").textContent, s.querySelector(".chiavi-stato").textContent]),
         fuoco: document.activeElement.getAttribute("aria-label") ?? document.activeElement.id,
       };`,
    );
    expect(sezioni).toEqual({
      titolo: "Collega i tuoi fornitori di intelligenza artificiale",
      sezioni: [
        ["OpenAI", "Non collegata"],
        ["Anthropic (Claude)", "Non collegata"],
        ["Google (Gemini)", "Non collegata"],
      ],
      fuoco: "chiave-openai",
    });
    await passo("dialogo-chiavi");
    await tasto(ESC);
    await attendi(`return document.querySelector('[role="dialog"]') === null`);
  });
});
