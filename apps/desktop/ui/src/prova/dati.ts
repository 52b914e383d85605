import type { StoredDocument } from "../documenti/tipiDocumenti";
import type { FormatoEsportazione } from "../salvaTesto";
import type { LeakScanSummary } from "../workspace/tipi";

// Names a person may give in a save dialog where the name decides the format, each with the
// format it gives: wherever the page saves that way, these names save alike.
export const NOMI_E_FORMATI: readonly (readonly [string, FormatoEsportazione])[] = [
  [".pdf", "pdf"],
  ["/home/u/.pdf", "pdf"],
  ["a.PDF", "pdf"],
  ["x.PDF", "pdf"],
  ["/tmp/x.PDF", "pdf"],
  ["/home/u/x.Pdf", "pdf"],
  ["/home/u/r.docx.pdf", "pdf"],
  // On Linux "\" is a character of the name, not a folder's end.
  ["u\\.pdf", "pdf"],
  ["risposta.txt", "testo"],
  ["R.TXT", "testo"],
  ["/home/u/x.TXT", "testo"],
  ["risposta", "docx"],
  ["/tmp/risposta", "docx"],
  ["/home/u/risposta", "docx"],
  ["risposta.", "docx"],
  ["/home/u/risposta.docx", "docx"],
  ["/home/u/risposta-ripristinata.docx", "docx"],
  ["/home/u/r.pdf.docx", "docx"],
  ["/home/u/x.odt", "docx"],
  ["/home/u/note.odt", "docx"],
  ["dir.x/risposta", "docx"],
  ["/home/u.txt/risposta", "docx"],
  ["/home/u/cartella.pdf/risposta", "docx"],
];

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
