// The stored-document record the page builds for `save_document`, and the three JSON strings
// inside it that only the page writes and reads back (the store keeps them encrypted and never
// looks inside them): the findings, the encrypted mapping with its session, the final check with
// the scan coverage.
import { scriviDataBreve } from "../date";
import type { Lingua } from "../i18n/I18nProvider";
import type {
  CoperturaScansione,
  DetectedEntity,
  DocumentoRiaperto,
  FettaAnalisi,
  FettaControllo,
  FettaDocumento,
  FettaProtezione,
  LeakScanSummary,
  StatoWorkspace,
} from "../workspace/stato";
import type { DocumentStatus, StoredDocument } from "./tipiDocumenti";

// What the record is built from: the workspace's fields, as it holds them.
export type LavoroDaSalvare = Pick<FettaDocumento, "originalText" | "loadedDocument"> &
  Pick<FettaAnalisi, "entities" | "coverage"> &
  Pick<FettaProtezione, "protectedText" | "sessionId" | "mappingCifrato"> &
  Pick<FettaControllo, "leakScanResult">;

export function lavoroDelWorkspace(stato: StatoWorkspace): LavoroDaSalvare {
  const { documento, analisi, protezione, controllo } = stato;
  return {
    originalText: documento.originalText,
    loadedDocument: documento.loadedDocument,
    entities: analisi.entities,
    coverage: analisi.coverage,
    protectedText: protezione.protectedText,
    sessionId: protezione.sessionId,
    mappingCifrato: protezione.mappingCifrato,
    leakScanResult: controllo.leakScanResult,
  };
}

// The stored document open in the workspace: absent when the work was never saved, or was
// loaded from a file since.
export type DocumentoAperto = { id: string; creatoIl: string } | null;

// A random version-4 UUID; where the webview has no generator, 32 lower-case hex digits made from
// 16 random bytes.
export function nuovoId(sorgente: Pick<Crypto, "getRandomValues"> & Partial<Pick<Crypto, "randomUUID">> = crypto): string {
  if (typeof sorgente.randomUUID === "function") return sorgente.randomUUID();
  const byte = sorgente.getRandomValues(new Uint8Array(16));
  return Array.from(byte, (b) => b.toString(16).padStart(2, "0")).join("");
}

export function statoDelLavoro(lavoro: Pick<LavoroDaSalvare, "protectedText" | "entities">): DocumentStatus {
  if (lavoro.protectedText !== "") return "Protetto";
  if (lavoro.entities.length > 0) return "InRevisione";
  return "Originale";
}

// The keys of a finding in the order of the record, whatever order the object was built in.
function entitaInOrdine(e: DetectedEntity): DetectedEntity {
  return {
    id: e.id,
    category: e.category,
    original_value: e.original_value,
    start: e.start,
    end: e.end,
    source: e.source,
    confidence: e.confidence,
    deterministically_validated: e.deterministically_validated,
    review_status: e.review_status,
    placeholder: e.placeholder ?? null,
  };
}

// Every finding, rejected ones too; null without findings.
export function scriviEntitaJson(entita: readonly DetectedEntity[]): string | null {
  return entita.length === 0 ? null : JSON.stringify(entita.map(entitaInOrdine));
}

export function scriviMappingJson(sessionId: string | null, mappingCifrato: string | null): string | null {
  if (mappingCifrato === null) return null;
  return JSON.stringify({ session_id: sessionId, mapping_cifrato: mappingCifrato });
}

// The summary and the coverage as received: the coverage's fingerprint is a text of up to twenty
// digits and keeps every one of them.
export function scriviEsitoLeakJson(leak: LeakScanSummary | null, coverage: CoperturaScansione | null): string | null {
  if (leak === null) return null;
  return JSON.stringify({ leak, coverage });
}

type Ingresso = {
  lavoro: LavoroDaSalvare;
  aperto: DocumentoAperto;
  elenco: readonly Pick<StoredDocument, "id" | "nome">[];
  // `workspace.newDocument` of the interface's language.
  nomeNuovo: string;
  adesso: Date;
  generaId?: () => string;
};

export function costruisciRecord({ lavoro, aperto, elenco, nomeNuovo, adesso, generaId = nuovoId }: Ingresso): StoredDocument {
  const id = aperto?.id ?? generaId();
  const modificato = adesso.toISOString();
  const file = lavoro.loadedDocument;
  const nome = elenco.find((voce) => voce.id === id)?.nome ?? file?.file_name ?? nomeNuovo;
  return {
    id,
    nome,
    stato: statoDelLavoro(lavoro),
    creato_il: aperto?.creatoIl ?? modificato,
    modificato_il: modificato,
    lingua_analisi: "it",
    dizionari: lavoro.coverage ? [...lavoro.coverage.dizionari_usati] : [],
    num_pagine: file ? file.pages : 1,
    pagine_stimate: file ? file.pages_estimated : true,
    testo_originale: lavoro.originalText === "" ? null : lavoro.originalText,
    testo_protetto: lavoro.protectedText === "" ? null : lavoro.protectedText,
    risposta_ai: null,
    testo_ripristinato: null,
    entita_json: scriviEntitaJson(lavoro.entities),
    mapping_json: scriviMappingJson(lavoro.sessionId, lavoro.mappingCifrato),
    esito_leak_json: scriviEsitoLeakJson(lavoro.leakScanResult, lavoro.coverage),
  };
}

// A stored document taken apart into the workspace's fields, with its creation time.
export type DocumentoLetto = DocumentoRiaperto & { creatoIl: string };

function oggetto(valore: unknown): valore is Record<string, unknown> {
  return typeof valore === "object" && valore !== null && !Array.isArray(valore);
}

function testoONull(valore: unknown): string | null {
  return typeof valore === "string" ? valore : null;
}

// Reads the three strings back; any of them that does not parse, or is not of its shape, makes
// the whole record unreadable, so that nothing of it is applied.
export function leggiDocumento(
  doc: StoredDocument,
): { ok: true; valore: DocumentoLetto } | { ok: false; motivo: string } {
  try {
    const entita: unknown = doc.entita_json === null ? [] : JSON.parse(doc.entita_json);
    if (!Array.isArray(entita) || !entita.every(oggetto)) return { ok: false, motivo: "entita_json non è un elenco" };
    let leak: unknown = null;
    let coverage: unknown = null;
    if (doc.esito_leak_json !== null) {
      const esito: unknown = JSON.parse(doc.esito_leak_json);
      if (!oggetto(esito)) return { ok: false, motivo: "esito_leak_json non è un oggetto" };
      // The older form: the whole string is the summary, without coverage.
      if ("leak" in esito) {
        leak = esito.leak;
        coverage = esito.coverage ?? null;
      } else {
        leak = esito;
      }
      if (!oggetto(leak) || (coverage !== null && !oggetto(coverage)))
        return { ok: false, motivo: "esito_leak_json non ha la forma attesa" };
    }
    let sessionId: string | null = null;
    let mappingCifrato: string | null = null;
    if (doc.mapping_json !== null) {
      const mapping: unknown = JSON.parse(doc.mapping_json);
      if (!oggetto(mapping)) return { ok: false, motivo: "mapping_json non è un oggetto" };
      sessionId = testoONull(mapping.session_id);
      mappingCifrato = testoONull(mapping.mapping_cifrato);
    }
    return {
      ok: true,
      valore: {
        id: doc.id,
        creatoIl: doc.creato_il,
        originalText: doc.testo_originale ?? "",
        protectedText: doc.testo_protetto ?? "",
        entities: entita as DetectedEntity[],
        leakScanResult: leak as LeakScanSummary | null,
        coverage: coverage as CoperturaScansione | null,
        sessionId,
        mappingCifrato,
      },
    };
  } catch (errore) {
    return { ok: false, motivo: errore instanceof Error ? errore.message : String(errore) };
  }
}

// `modificato_il` as a date and time to the minute in the interface's language; the text as stored
// when it is no time, nothing when empty.
export function dataBreve(testo: string, lingua: Lingua): string {
  if (testo === "") return "";
  const istante = Date.parse(testo);
  if (Number.isNaN(istante)) return testo;
  return scriviDataBreve(new Date(istante), lingua);
}
