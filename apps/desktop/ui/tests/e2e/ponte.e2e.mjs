import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { azioni } from "./azioni.mjs";
import { avviaProgramma } from "./programma.mjs";

// One command through the page's channel: {ok: result} or {errore: the rejection's text}.
let p;
let comando;
beforeAll(async () => {
  p = await avviaProgramma(new URL(import.meta.url).pathname);
  ({ comando } = azioni(p));
});
afterAll(async () => {
  await p?.ferma();
});

describe("il canale dei comandi", () => {
  it("answers storage_status with the store's state", async () => {
    const { ok } = await comando("storage_status", {});
    expect(Object.keys(ok)).toEqual(expect.arrayContaining(["available", "key_source", "error"]));
  });

  it.each([
    ["Load_document", { path: "x" }, "Command Load_document not found"],
    [
      "load_document",
      {},
      "invalid args `path` for command `load_document`: command load_document missing required key path",
    ],
  ])("rejects %s %j with the dispatcher's text", async (cmd, args, testo) => {
    expect(await comando(cmd, args)).toEqual({ errore: testo });
  });

  // The text form: the arguments as JSON text, the result as its own text.
  const inTesto = (cmd, args) =>
    p.sessione.eseguiAsync(
      `window.webkit.messageHandlers.invoke.postMessage({ cmd: arguments[0], testo: JSON.stringify(arguments[1]) })
         .then((ok) => done({ ok }), (e) => done({ errore: e.message }));`,
      cmd,
      args,
    );

  it.each([
    ["storage_status", {}],
    ["detect_entities", { text: "Il sottoscritto Mario Rossi, codice fiscale RSSMRA85T10H501O." }],
  ])("answers %s in text form with the text of the result it gives as a tree", async (cmd, args) => {
    const albero = await comando(cmd, args);
    const testo = await inTesto(cmd, args);
    expect(typeof testo.ok).toBe("string");
    expect(JSON.parse(testo.ok)).toEqual(albero.ok);
  });

  it("rejects a command in text form with the dispatcher's text", async () => {
    expect(await inTesto("Load_document", { path: "x" })).toEqual({ errore: "Command Load_document not found" });
  });

  it("keeps the fingerprint above 2^53 exact, and the coverage as received", async () => {
    const { ok } = await comando("detect_entities", { text: "abc" });
    expect(ok.coverage.impronta_testo).toBe("17224545590736200989");
    expect(await comando("check_scan_freshness", { text: "abc", coverage: ok.coverage })).toEqual({ ok: true });
    expect(await comando("check_scan_freshness", { text: "abd", coverage: ok.coverage })).toEqual({ ok: false });
    await p.passo("dopo-i-comandi");
  });
});
