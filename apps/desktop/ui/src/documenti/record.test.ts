import { describe, expect, it } from "vitest";

import { riassunto } from "../prova/dati";
import { costruisciRecord, dataBreve, leggiDocumento, nuovoId, type LavoroDaSalvare } from "./record";
import type { StoredDocument } from "./tipiDocumenti";
import type { DetectedEntity, LoadDocumentResponse, StatoRevisione } from "../workspace/stato";

const ADESSO = new Date("2025-03-05T09:07:44.123Z");

const COPERTURA = {
  dizionari_usati: ["sanita"],
  dizionari_mancanti: [],
  ner_attivo: true,
  ner_modello: "prova",
  voci_vocabolario: 2,
  impronta_testo: "18446744073709551615",
};

const SOMMARIO = riassunto();

function entita(id: string, review_status: StatoRevisione = "Pending"): DetectedEntity {
  return {
    id,
    category: "Email",
    original_value: "a@b.it",
    start: 0,
    end: 6,
    source: "DeterministicRule",
    confidence: "High",
    deterministically_validated: false,
    review_status,
    placeholder: null,
  };
}

const LETTERA: LoadDocumentResponse = {
  text: "Scrivere a a@b.it",
  file_name: "lettera.txt",
  format: "txt",
  pages: 1,
  percorso: "/tmp/lettera.txt",
  da_ocr: false,
  pages_estimated: true,
};

const VUOTO: LavoroDaSalvare = {
  originalText: "Scrivere a a@b.it",
  protectedText: "",
  entities: [],
  loadedDocument: null,
  coverage: null,
  sessionId: null,
  mappingCifrato: null,
  leakScanResult: null,
};

function record(lavoro: Partial<LavoroDaSalvare>, altro: Partial<Parameters<typeof costruisciRecord>[0]> = {}) {
  return costruisciRecord({
    lavoro: { ...VUOTO, ...lavoro },
    aperto: null,
    elenco: [],
    nomeNuovo: "Nuovo documento",
    adesso: ADESSO,
    generaId: () => "nuovo-id",
    ...altro,
  });
}

describe("the stored-document record", () => {
  it("of a typed text holds the defaults of a work that never came from a file", () => {
    expect(record({})).toEqual({
      id: "nuovo-id",
      nome: "Nuovo documento",
      stato: "Originale",
      creato_il: "2025-03-05T09:07:44.123Z",
      modificato_il: "2025-03-05T09:07:44.123Z",
      lingua_analisi: "it",
      dizionari: [],
      num_pagine: 1,
      pagine_stimate: true,
      testo_originale: "Scrivere a a@b.it",
      testo_protetto: null,
      risposta_ai: null,
      testo_ripristinato: null,
      entita_json: null,
      mapping_json: null,
      esito_leak_json: null,
    });
    expect(Object.keys(record({}))).toEqual([
      "id", "nome", "stato", "creato_il", "modificato_il", "lingua_analisi", "dizionari", "num_pagine",
      "pagine_stimate", "testo_originale", "testo_protetto", "risposta_ai", "testo_ripristinato",
      "entita_json", "mapping_json", "esito_leak_json",
    ]);
  });

  it.each([
    ["a protected text without findings", { protectedText: "[EMAIL_1]" }, "Protetto"],
    ["a protected text with findings", { protectedText: "[EMAIL_1]", entities: [entita("e1")] }, "Protetto"],
    ["findings only", { entities: [entita("e1", "Rejected")] }, "InRevisione"],
    ["neither", {}, "Originale"],
  ])("with %s has the status %s", (_caso, lavoro, stato) => {
    expect(record(lavoro).stato).toBe(stato);
  });

  it.each([
    ["the open document's list entry", { id: "d1", creatoIl: "2024-01-01T00:00:00.000Z" }, "Verbale", "d1", "2024-01-01T00:00:00.000Z"],
    ["the loaded file, with no open document", null, "lettera.txt", "nuovo-id", "2025-03-05T09:07:44.123Z"],
  ])("takes its name from %s", (_caso, aperto, nome, id, creato) => {
    const doc = record(
      { loadedDocument: { ...LETTERA, pages: 3, pages_estimated: false } },
      { aperto, elenco: [{ id: "d1", nome: "Verbale" }] },
    );
    expect([doc.nome, doc.id, doc.creato_il, doc.num_pagine, doc.pagine_stimate]).toEqual([nome, id, creato, 3, false]);
  });

  it("writes the findings compact in the record's key order, rejected ones too", () => {
    const { placeholder, ...resto } = entita("e2", "Rejected");
    const disordinata = { placeholder, ...resto };
    const doc = record({ entities: [entita("e1", "Confirmed"), disordinata] });
    expect(doc.entita_json).toBe(
      '[{"id":"e1","category":"Email","original_value":"a@b.it","start":0,"end":6,"source":"DeterministicRule",' +
        '"confidence":"High","deterministically_validated":false,"review_status":"Confirmed","placeholder":null},' +
        '{"id":"e2","category":"Email","original_value":"a@b.it","start":0,"end":6,"source":"DeterministicRule",' +
        '"confidence":"High","deterministically_validated":false,"review_status":"Rejected","placeholder":null}]',
    );
  });

  it.each([
    ["an irreversible protection", { protectedText: "[EMAIL]", sessionId: null, mappingCifrato: null }, null],
    ["a mapping without session", { mappingCifrato: "m1" }, '{"session_id":null,"mapping_cifrato":"m1"}'],
    ["a session and its mapping", { sessionId: "s1", mappingCifrato: "m1" }, '{"session_id":"s1","mapping_cifrato":"m1"}'],
  ])("writes the mapping of %s", (_caso, lavoro, atteso) => {
    expect(record(lavoro).mapping_json).toBe(atteso);
  });

  it("writes no check without a summary, even with a coverage", () => {
    expect(record({ coverage: COPERTURA }).esito_leak_json).toBeNull();
    expect(record({ coverage: COPERTURA }).dizionari).toEqual(["sanita"]);
  });

  it("writes the summary and the coverage unchanged, every digit of the fingerprint kept", () => {
    const testo = record({ leakScanResult: SOMMARIO, coverage: COPERTURA }).esito_leak_json ?? "";
    expect(testo.startsWith('{"leak":{"blocked":')).toBe(true);
    expect(testo).toContain('"impronta_testo":"18446744073709551615"');
    expect(testo).toBe(JSON.stringify({ leak: SOMMARIO, coverage: COPERTURA }));
  });
});

describe("a new id", () => {
  it.each([
    ["the webview's generator", { randomUUID: () => "0b9e0c9c-3b8c-4f7e-9a36-6f6f0d0e3c11" as `${string}-${string}-${string}-${string}-${string}`, getRandomValues: <T,>(a: T) => a }, /^0b9e0c9c-3b8c-4f7e-9a36-6f6f0d0e3c11$/],
    ["16 random bytes", { getRandomValues: <T,>(a: T) => { (a as Uint8Array).fill(0xab); return a; } }, /^(ab){16}$/],
  ])("comes from %s", (_caso, sorgente, forma) => {
    expect(nuovoId(sorgente as unknown as Crypto)).toMatch(forma);
  });

  it("is a version-4 UUID in the webview", () => {
    expect(nuovoId()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });
});

const SALVATO: StoredDocument = {
  ...record({}),
  id: "d1",
  creato_il: "2024-01-01T00:00:00.000Z",
  testo_originale: "Scrivere a a@b.it",
  testo_protetto: "Scrivere a [EMAIL_1]",
  entita_json: JSON.stringify([entita("e1", "Confirmed")]),
  mapping_json: '{"session_id":"s1","mapping_cifrato":"m1"}',
  esito_leak_json: JSON.stringify({ leak: SOMMARIO, coverage: COPERTURA }),
};

describe("reading a stored document back", () => {
  it("gives back what was saved", () => {
    expect(leggiDocumento(SALVATO)).toEqual({
      ok: true,
      valore: {
        id: "d1",
        creatoIl: "2024-01-01T00:00:00.000Z",
        originalText: "Scrivere a a@b.it",
        protectedText: "Scrivere a [EMAIL_1]",
        entities: [entita("e1", "Confirmed")],
        leakScanResult: SOMMARIO,
        coverage: COPERTURA,
        sessionId: "s1",
        mappingCifrato: "m1",
      },
    });
  });

  it.each([
    ["a bare summary", { esito_leak_json: JSON.stringify(SOMMARIO) }, { leakScanResult: SOMMARIO, coverage: null }],
    ["no texts at all", { testo_originale: null, testo_protetto: null, entita_json: null, mapping_json: null, esito_leak_json: null },
      { originalText: "", protectedText: "", entities: [], leakScanResult: null, coverage: null, sessionId: null, mappingCifrato: null }],
    ["a mapping without its session", { mapping_json: '{"mapping_cifrato":"m1"}' }, { sessionId: null, mappingCifrato: "m1" }],
  ])("reads %s", (_caso, campi, atteso) => {
    const letto = leggiDocumento({ ...SALVATO, ...campi });
    expect(letto.ok && letto.valore).toMatchObject(atteso);
  });

  it.each([
    ["a mapping that does not parse", { mapping_json: "{" }],
    ["findings that are no list", { entita_json: '{"id":"e1"}' }],
    ["a check that does not parse", { esito_leak_json: '{"leak":' }],
    ["a check that is no object", { esito_leak_json: "[]" }],
    ["a mapping that is no object", { mapping_json: "null" }],
  ])("refuses the whole record for %s", (_caso, campi) => {
    expect(leggiDocumento({ ...SALVATO, ...campi }).ok).toBe(false);
  });
});

describe("the list's time", () => {
  it.each([
    ["", ""],
    ["ieri sera", "ieri sera"],
  ])("of %j reads %j", (testo, atteso) => {
    expect(dataBreve(testo, "it")).toBe(atteso);
  });

  // The tests run in Rome's time zone (vite.config.ts).
  it.each([
    ["it", "5 mar 2025, 10:07"],
    ["en", "5 Mar 2025, 10:07"],
  ] as const)("is written in the interface's language (%s) whatever the system's locale", (lingua, atteso) => {
    expect(dataBreve("2025-03-05T09:07:44.123Z", lingua)).toBe(atteso);
  });
});
