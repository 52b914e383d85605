import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { azioni, ESC } from "./azioni.mjs";
import { avviaFornitoreFinto } from "./fornitore-finto.mjs";
import { avviaProgramma } from "./programma.mjs";

const RISPOSTA = "## Riepilogo\n- **[PERSONA_1]** paga entro il mese.\n- Scrivere a [EMAIL_1].\n\n<b>fine</b>";

let p;
let fornitore;
let richieste;
let esegui, attendi, premi, tasto, scrivi, passo;
beforeAll(async () => {
  fornitore = await avviaFornitoreFinto(RISPOSTA);
  richieste = fornitore.richieste;
  p = await avviaProgramma(new URL(import.meta.url).pathname, { argomenti: fornitore.argomenti });
  ({ esegui, attendi, premi, tasto, scrivi, passo } = azioni(p));
});
afterAll(async () => {
  await p?.ferma();
  await fornitore?.chiudi();
});

const TESTO =
  "Contratto di locazione tra Mario Rossi, codice fiscale RSSMRA80A01H501U, e la società Alfa. " +
  "Per comunicazioni scrivere a mario.rossi@example.it.";

describe("la chat sulla strada principale", () => {
  it("after the confirmed re-reading asks to connect the API keys", async () => {
    // The first start's tutorial, then the workspace.
    await premi("Inizia a lavorare");
    await attendi(`return document.querySelector("textarea.editor-originale") !== null`);
    await scrivi("textarea.editor-originale", TESTO);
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

  it("connects a key against the stand-in provider and sends only protected text", async () => {
    expect(richieste).toEqual([]);
    await premi("Chiavi API");
    await attendi(`return document.querySelector("#chiave-openai") !== null`);
    await scrivi("#chiave-openai", "  sk-prova  ");
    await premi("Collega");
    await attendi(`return document.querySelector('[role="dialog"]')?.textContent.includes("Chiave verificata.")`);
    expect([richieste[0].metodo, richieste[0].percorso, richieste[0].autorizzazione]).toEqual([
      "GET",
      "/v1/models",
      "Bearer sk-prova",
    ]);
    // Once verified, the key's field gives way to the connected state (a render after the notice).
    await attendi(`return document.querySelector("#chiave-openai") === null`);
    await tasto(ESC);
    await attendi(
      `const [f, m] = document.querySelectorAll("#pannello-chat select");
       return f.value === "openai" && m.value === "gpt-5-mini";`,
    );
    // The key's verification, then the model list of the newly connected provider.
    expect(richieste.map((r) => [r.metodo, r.percorso])).toEqual([
      ["GET", "/v1/models"],
      ["GET", "/v1/models"],
    ]);

    await scrivi("#chat-bozza", "Che cosa paga Mario Rossi? Rispondi anche a mario.rossi@example.it");
    await premi("Invia");
    // Under the default re-reading policy every message is re-read before it leaves.
    const citazione = await attendi(`return document.querySelector("#pannello-chat blockquote")?.textContent`);
    expect(citazione).toBe("Che cosa paga [PERSONA_1]? Rispondi anche a [EMAIL_1]");
    expect(richieste.filter((r) => r.metodo === "POST")).toEqual([]);
    await premi("Ho riletto il messaggio protetto: nessun dato personale è rimasto in chiaro. Invia");
    await attendi(`return document.querySelector("#voce-2") !== null`);

    const inviate = richieste.filter((r) => r.percorso === "/v1/chat/completions");
    expect(inviate).toHaveLength(1);
    for (const dato of ["Mario Rossi", "mario.rossi@example.it", "RSSMRA80A01H501U"]) {
      expect(inviate[0].corpo).not.toContain(dato);
    }
    const contenuti = JSON.parse(inviate[0].corpo).messages.map((m) => m.content).join("\n");
    expect(contenuti).toContain("[CODICE_FISCALE_1]");
    expect(contenuti).toContain("Che cosa paga [PERSONA_1]? Rispondi anche a [EMAIL_1]");

    const risposta = await esegui(
      `const v = document.querySelector("#voce-2 .chat-bolla");
       return {
         titolo: v.querySelector("h4")?.textContent,
         voci: [...v.querySelectorAll("ul > li")].map((li) => li.textContent),
         elementi: v.querySelectorAll("b, img, script").length,
         chip: [...v.querySelectorAll(".chat-chip")].map((c) => c.className),
       };`,
    );
    expect(risposta).toEqual({
      titolo: "Riepilogo",
      voci: ["[PERSONA_1] paga entro il mese.", "Scrivere a [EMAIL_1]."],
      elementi: 0,
      chip: ["chat-chip person senza-valore", "chat-chip contact senza-valore"],
    });
    await passo("risposta");

    await premi("Dati veri");
    const veri = await attendi(
      `const chip = [...document.querySelectorAll("#voce-2 .chat-chip.reale")];
       return chip.length === 2 ? chip.map((c) => [c.textContent, c.title]) : null;`,
    );
    expect(veri).toEqual([
      ["Mario Rossi", "Era [PERSONA_1]"],
      ["mario.rossi@example.it", "Era [EMAIL_1]"],
    ]);
    await passo("dati-veri");
  });

  it("copies the answer as seen and saves it with the real data", async () => {
    const dialoghi = join(p.cartella, "dialoghi");
    await premi("Copia", "#voce-2");
    await attendi(`return document.querySelector("#voce-2 .chat-esito-copia")?.textContent === "Copiato"`);
    // The message's text in the view shown: the answer as written, with the real values.
    expect(readFileSync(join(dialoghi, "appunti"), "utf8")).toContain(
      "- **Mario Rossi** paga entro il mese.\n- Scrivere a mario.rossi@example.it.",
    );

    const file = join(p.cartella, "risposta.docx");
    writeFileSync(join(dialoghi, "risposte"), `accetta\t${file}\n`);
    await premi("Salva con i miei dati…", "#voce-2");
    const esito = await attendi(
      `const e = document.querySelector("#voce-2 .chat-esito-salvataggio")?.textContent;
       return e && e !== "" ? e : null;`,
    );
    expect(esito).toBe("Salvato");
    expect(readFileSync(join(dialoghi, "visti"), "utf8")).toMatch(/azione=salva\t.*nome=risposta\.docx\tfiltri=Word,PDF,Testo/);
    const documento = execFileSync(
      process.env.MIRVESSA_NER_PYTHON ?? "python3",
      ["-c", "import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read('word/document.xml').decode())", file],
      { encoding: "utf8" },
    );
    expect(documento).toContain("Mario Rossi");
    expect(documento).toContain("mario.rossi@example.it");
    expect(documento).not.toContain("[PERSONA_1]");
    await passo("salvata");
  });

  it("starts a new conversation when another text is pasted over the whole one", async () => {
    expect(await esegui(`return document.querySelectorAll("#pannello-chat [id^=voce-]").length`)).toBeGreaterThan(0);
    // A paste as the editor sees one: the whole text selected, the paste, the text it leaves.
    await esegui(
      `const area = document.querySelector("textarea.editor-originale");
       area.focus();
       area.setSelectionRange(0, area.value.length);
       const dati = new DataTransfer();
       dati.setData("text/plain", arguments[0]);
       area.dispatchEvent(new ClipboardEvent("paste", { clipboardData: dati, bubbles: true, cancelable: true }));
       Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(area, arguments[0]);
       area.dispatchEvent(new Event("input", { bubbles: true }));`,
      "Verbale della riunione con Giulia Bianchi.",
    );
    expect(await attendi(`return document.querySelector("textarea.editor-originale").value.startsWith("Verbale")`)).toBe(true);
    const chat = await attendi(
      `const c = document.querySelector("#pannello-chat");
       return c.querySelector(".chat-pannello, .chat-avviso, #chat-bozza")
         ? { voci: c.querySelectorAll("[id^=voce-]").length, veri: c.querySelectorAll(".chat-chip.reale").length, testo: c.textContent }
         : null;`,
    );
    expect(chat.voci).toBe(0);
    expect(chat.veri).toBe(0);
    expect(chat.testo).not.toContain("Mario Rossi");
    await passo("nuovo-testo");
  });
});
