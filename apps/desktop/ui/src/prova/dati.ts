import type { StoredDocument } from "../documenti/tipi";
import type { LeakScanSummary } from "../workspace/tipi";

// The final check's summary of a clean text (nothing left, low risk, no re-reading asked), with
// the fields a test changes.
export function riassunto(campi: Partial<LeakScanSummary> = {}): LeakScanSummary {
  return {
    blocked: false,
    risk: "Basso",
    residual_count: 0,
    findings_count: 0,
    findings: [],
    argomenti_particolari: [],
    revisione_obbligatoria: false,
    motivo_revisione: null,
    ...campi,
  };
}

// A letter of the encrypted store, protected and with none of its texts, with the fields a test
// fills in.
export function documentoSalvato(campi: Partial<StoredDocument> = {}): StoredDocument {
  return {
    id: "d1",
    nome: "lettera.txt",
    stato: "Protetto",
    creato_il: "2024-01-01T00:00:00.000Z",
    modificato_il: "2024-01-02T00:00:00.000Z",
    lingua_analisi: "it",
    dizionari: [],
    num_pagine: 1,
    pagine_stimate: false,
    testo_originale: null,
    testo_protetto: null,
    risposta_ai: null,
    testo_ripristinato: null,
    entita_json: null,
    mapping_json: null,
    esito_leak_json: null,
    ...campi,
  };
}
