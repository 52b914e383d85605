import { afterEach, describe, expect, it } from "vitest";

import { invoke, invokeInTesto } from "./invoke";

function collega(postMessage: (messaggio: unknown) => Promise<unknown>) {
  window.webkit = { messageHandlers: { invoke: { postMessage } } };
}

afterEach(() => {
  delete window.webkit;
});

describe("invoke", () => {
  it("posts the command with its arguments and resolves with the shell's result", async () => {
    const visti: unknown[] = [];
    collega(async (messaggio) => {
      visti.push(messaggio);
      return { available: true, key_source: "file", error: null };
    });
    await expect(invoke("storage_status", {})).resolves.toEqual({ available: true, key_source: "file", error: null });
    expect(visti).toEqual([{ cmd: "storage_status", args: {} }]);
  });

  it.each([
    ["a text", "Command Load_document not found", "Command Load_document not found"],
    ["the shell's error", new Error("Documento non leggibile."), "Documento non leggibile."],
    ["an object with a message", { message: "Servizio x non disponibile" }, "Servizio x non disponibile"],
    ["a message that is no text", { message: 3 }, "Errore imprevisto."],
    ["nothing", undefined, "Errore imprevisto."],
    ["a number", 42, "Errore imprevisto."],
  ])("rejects with a string when the shell rejects with %s", async (_caso, rifiuto, testo) => {
    collega(() => Promise.reject(rifiuto));
    await expect(invoke("load_document", { path: "x" })).rejects.toBe(testo);
  });

  it("rejects with a text when the page runs outside the program", async () => {
    await expect(invoke("storage_status")).rejects.toBe("Il canale verso il programma non è disponibile.");
  });

  it("sends a command in text form, its arguments as JSON text, and reads the answer's text", async () => {
    const visti: unknown[] = [];
    collega(async (messaggio) => {
      visti.push(messaggio);
      return '{"entities":[{"id":"e1","start":3}],"coverage":{"impronta_testo":"18446744073709551615"}}';
    });
    await expect(invokeInTesto("detect_entities", { text: "è Rossi" })).resolves.toEqual({
      entities: [{ id: "e1", start: 3 }],
      coverage: { impronta_testo: "18446744073709551615" },
    });
    expect(visti).toEqual([{ cmd: "detect_entities", testo: '{"text":"è Rossi"}' }]);
    collega(() => Promise.reject(new Error("Testo troppo lungo.")));
    await expect(invokeInTesto("detect_entities", { text: "x" })).rejects.toBe("Testo troppo lungo.");
  });
});
