// The workspace's whole state and the one reducer that changes it. Every command result reaches
// the reducer as an action and is applied to the state current when it arrives.
import { accoda, aggiornaVoce, segnaAperto, segnaNonLeggibile, togliVoce, type CampiVoce, type VoceCoda } from "./coda/coda";
import { partiNonLetteDi, statoDelControllo, type ModalitaProtezione, type StatoControllo } from "./derivati";
import type {
  CoperturaScansione,
  DetectEntitiesResponse,
  DetectedEntity,
  LeakScanSummary,
  LoadDocumentResponse,
  ProtectResponse,
} from "./tipi";

export type * from "./tipi";
export type { ModalitaProtezione, StatoControllo } from "./derivati";
export type { VoceCoda, StatoVoceCoda } from "./coda/coda";

export type NerInfo = { ran: boolean; error: string | null; model: string | null; license: string | null };
export type Scheda = "testo" | "chat";

export type StatoWorkspace = {
  originalText: string;
  loadedDocument: LoadDocumentResponse | null;
  ocrConfirmationPending: boolean;
  gapsAcknowledgementPending: boolean;
  entities: DetectedEntity[];
  lastDetectedText: string | null;
  coverage: CoperturaScansione | null;
  isScanStale: boolean;
  nerInfo: NerInfo | null;
  protectionMode: ModalitaProtezione;
  protectedText: string;
  sessionId: string | null;
  mappingCifrato: string | null;
  leakScanResult: LeakScanSummary | null;
  statoControllo: StatoControllo;
  argomentiConfermatiPer: string | null;
  // Session ids obtained from `protect_text` and not yet discarded, in order of arrival.
  createdSessions: string[];
  activeTab: Scheda;
  selectionText: string;
  obscureCategory: string;
  vocabulary: string[];
  dictionaryNames: Record<string, string>;
  selectedEntityId: string | null;
  isLoadingFile: boolean;
  // Foreground loads still running: `isLoadingFile` holds while one is.
  caricamentiInCorso: number;
  dragActive: boolean;
  errorMessage: string | null;
  notice: string | null;
  hasUnsavedChanges: boolean;
  // The file queue.
  coda: VoceCoda[];
  // The id of the stored document open in the workspace; null for a new document.
  documentoSalvatoId: string | null;
  // The two drawers over the workspace.
  cassettoElementiAperto: boolean;
  cassettoRipristinoAperto: boolean;
};

export const statoIniziale: StatoWorkspace = {
  originalText: "",
  loadedDocument: null,
  ocrConfirmationPending: false,
  gapsAcknowledgementPending: false,
  entities: [],
  lastDetectedText: null,
  coverage: null,
  isScanStale: false,
  nerInfo: null,
  protectionMode: "reversibile",
  protectedText: "",
  sessionId: null,
  mappingCifrato: null,
  leakScanResult: null,
  statoControllo: "non-eseguito",
  argomentiConfermatiPer: null,
  createdSessions: [],
  activeTab: "testo",
  selectionText: "",
  obscureCategory: "NomeCompleto",
  vocabulary: [],
  dictionaryNames: {},
  selectedEntityId: null,
  isLoadingFile: false,
  caricamentiInCorso: 0,
  dragActive: false,
  errorMessage: null,
  notice: null,
  hasUnsavedChanges: false,
  coda: [],
  documentoSalvatoId: null,
  cassettoElementiAperto: false,
  cassettoRipristinoAperto: false,
};

// Empties the analysis of the current text; the text, the last detected text, the loaded
// document and its two confirmation flags stay.
export function azzeraAnalisi(stato: StatoWorkspace): StatoWorkspace {
  return {
    ...stato,
    entities: [],
    protectedText: "",
    sessionId: null,
    mappingCifrato: null,
    leakScanResult: null,
    statoControllo: "non-eseguito",
    coverage: null,
    isScanStale: false,
    argomentiConfermatiPer: null,
    nerInfo: null,
    selectedEntityId: null,
    notice: null,
  };
}

// A finding's place and kind: on an unchanged text a new detection finds the same datum there.
const chiaveRevisione = (e: DetectedEntity) => `${e.start}:${e.end}:${e.category}`;

// The findings of a detection run again on the same text, with the decisions the person made on
// the previous ones: a new finding with the span and category of an earlier one takes its review
// status and value; a finding no longer found takes its decision with it; a new one stays as found.
export function riportaRevisione(prima: readonly DetectedEntity[], nuove: readonly DetectedEntity[]): DetectedEntity[] {
  const decisioni = new Map<string, DetectedEntity>();
  for (const e of prima) if (!decisioni.has(chiaveRevisione(e))) decisioni.set(chiaveRevisione(e), e);
  return nuove.map((n) => {
    const p = decisioni.get(chiaveRevisione(n));
    return p ? { ...n, review_status: p.review_status, original_value: p.original_value } : n;
  });
}

// The selected finding under its new id, or none when it is no longer found.
function selezioneRiportata(stato: StatoWorkspace, nuove: readonly DetectedEntity[]): string | null {
  const scelta = stato.entities.find((e) => e.id === stato.selectedEntityId);
  if (!scelta) return null;
  return nuove.find((n) => chiaveRevisione(n) === chiaveRevisione(scelta))?.id ?? null;
}

// The fields a stored document puts back into the workspace when it is reopened.
export type DocumentoRiaperto = {
  id: string;
  originalText: string;
  protectedText: string;
  entities: DetectedEntity[];
  leakScanResult: LeakScanSummary | null;
  coverage: CoperturaScansione | null;
  sessionId: string | null;
  mappingCifrato: string | null;
};

export type Azione =
  | { tipo: "testoModificato"; testo: string }
  | { tipo: "selezione"; testo: string }
  | { tipo: "percorsiArrivati"; percorsi: string[] }
  // The background analysis of a queued file, and the queue's own buttons.
  | { tipo: "voceAggiornata"; percorso: string; campi: CampiVoce }
  | { tipo: "voceTolta"; percorso: string }
  | { tipo: "codaSvuotata" }
  | { tipo: "caricamentoIniziato"; percorso: string }
  | { tipo: "caricamentoRiuscito"; percorso: string; documento: LoadDocumentResponse }
  | { tipo: "caricamentoFallito"; percorso: string; messaggio: string }
  // `mantieniRevisione`: the detection runs again to find more (a learned term, a re-scan), so the
  // person's decisions are carried over when the text is the one detected last.
  | { tipo: "rilevamentoRiuscito"; testo: string; risposta: DetectEntitiesResponse; mantieniRevisione?: boolean }
  | { tipo: "rilevamentoFallito"; messaggio: string }
  // `coverage` is the record the check was asked with: an answer about an older record is dropped.
  | { tipo: "freschezza"; coverage: CoperturaScansione; fresca: boolean }
  | { tipo: "nienteDaProteggere"; messaggio: string }
  | { tipo: "protezioneRiuscita"; risposta: ProtectResponse }
  | { tipo: "protezioneFallita"; messaggio: string }
  // `perTesto` is the protected text the check ran on: a summary of an older text is dropped.
  | { tipo: "controlloRiuscito"; perTesto: string; summary: LeakScanSummary }
  | { tipo: "controlloFallito"; perTesto: string }
  | { tipo: "revisioneConfermata"; testo: string }
  | { tipo: "ocrConfermato" }
  | { tipo: "lacuneConfermate" }
  | { tipo: "modalita"; modalita: ModalitaProtezione }
  | { tipo: "scheda"; scheda: Scheda }
  | { tipo: "trascinamento"; attivo: boolean }
  | { tipo: "dizionari"; nomi: Record<string, string> }
  | { tipo: "vocabolario"; termini: string[] }
  | { tipo: "termineAggiunto"; termine: string }
  | { tipo: "aggiornaEntita"; id: string; campi: Partial<DetectedEntity> }
  | { tipo: "selezionaEntita"; id: string | null }
  | { tipo: "categoriaOscura"; categoria: string }
  | { tipo: "errore"; messaggio: string | null }
  | { tipo: "avviso"; testo: string | null }
  | { tipo: "mappingAggiornato"; mapping: string | null }
  | { tipo: "sessioneScartata"; id: string }
  | { tipo: "modificheSalvate" }
  | { tipo: "azzeraAnalisi" }
  | { tipo: "documentoRiaperto"; documento: DocumentoRiaperto }
  // The work stored under `id`; a stored document deleted, which the workspace may hold open.
  | { tipo: "documentoSalvato"; id: string }
  | { tipo: "documentoEliminato"; id: string }
  | { tipo: "cassettoElementi"; aperto: boolean }
  | { tipo: "cassettoRipristino"; aperto: boolean };

function applica(stato: StatoWorkspace, azione: Azione): StatoWorkspace {
  switch (azione.tipo) {
    case "testoModificato":
      return { ...stato, originalText: azione.testo, hasUnsavedChanges: true };
    case "selezione":
      return { ...stato, selectionText: azione.testo };
    case "percorsiArrivati":
      return { ...stato, coda: accoda(stato.coda, azione.percorsi) };
    case "voceAggiornata":
      return { ...stato, coda: aggiornaVoce(stato.coda, azione.percorso, azione.campi) };
    case "voceTolta":
      return { ...stato, coda: togliVoce(stato.coda, azione.percorso) };
    case "codaSvuotata":
      return { ...stato, coda: [] };
    case "caricamentoIniziato": {
      const caricamentiInCorso = stato.caricamentiInCorso + 1;
      return { ...stato, caricamentiInCorso, isLoadingFile: true, errorMessage: null };
    }
    case "caricamentoRiuscito": {
      const documento = azione.documento;
      const caricamentiInCorso = Math.max(0, stato.caricamentiInCorso - 1);
      return {
        ...azzeraAnalisi(stato),
        loadedDocument: documento,
        coda: segnaAperto(stato.coda, azione.percorso),
        originalText: documento.text,
        ocrConfirmationPending: documento.da_ocr === true,
        gapsAcknowledgementPending: partiNonLetteDi(documento).length > 0,
        documentoSalvatoId: null,
        hasUnsavedChanges: true,
        caricamentiInCorso,
        isLoadingFile: caricamentiInCorso > 0,
      };
    }
    case "caricamentoFallito": {
      const caricamentiInCorso = Math.max(0, stato.caricamentiInCorso - 1);
      return {
        ...stato,
        errorMessage: azione.messaggio,
        coda: segnaNonLeggibile(stato.coda, azione.percorso, azione.messaggio),
        loadedDocument: null,
        ocrConfirmationPending: false,
        gapsAcknowledgementPending: false,
        caricamentiInCorso,
        isLoadingFile: caricamentiInCorso > 0,
      };
    }
    case "rilevamentoRiuscito": {
      const r = azione.risposta;
      const stessoTesto = azione.mantieniRevisione === true && azione.testo === stato.lastDetectedText;
      const entities = stessoTesto ? riportaRevisione(stato.entities, r.entities) : r.entities;
      return {
        ...stato,
        entities,
        selectedEntityId: stessoTesto ? selezioneRiportata(stato, entities) : stato.selectedEntityId,
        lastDetectedText: azione.testo,
        hasUnsavedChanges: true,
        coverage: r.coverage,
        isScanStale: false,
        nerInfo: { ran: r.ner_ran, error: r.ner_error ?? null, model: r.ner_model ?? null, license: r.ner_license ?? null },
        errorMessage: null,
      };
    }
    case "rilevamentoFallito":
      return { ...stato, errorMessage: azione.messaggio };
    case "freschezza":
      if (stato.coverage !== azione.coverage) return stato;
      return { ...stato, isScanStale: !azione.fresca };
    case "nienteDaProteggere":
      return { ...stato, protectedText: "", leakScanResult: null, errorMessage: azione.messaggio };
    case "protezioneRiuscita": {
      const r = azione.risposta;
      const id = r.session_id ?? null;
      const createdSessions =
        id !== null && !stato.createdSessions.includes(id) ? [...stato.createdSessions, id] : stato.createdSessions;
      const dopo: StatoWorkspace = {
        ...stato,
        protectedText: r.protected_text,
        createdSessions,
        sessionId: id,
        mappingCifrato: r.mapping_cifrato ?? null,
        hasUnsavedChanges: true,
      };
      if (r.protected_text === "") return dopo;
      return { ...dopo, statoControllo: "in-corso", argomentiConfermatiPer: null };
    }
    case "protezioneFallita":
      return { ...stato, errorMessage: azione.messaggio };
    case "controlloRiuscito":
      if (stato.protectedText !== azione.perTesto) return stato;
      return { ...stato, leakScanResult: azione.summary, statoControllo: statoDelControllo(azione.summary) };
    case "controlloFallito":
      if (stato.protectedText !== azione.perTesto) return stato;
      return { ...stato, leakScanResult: null, statoControllo: "errore" };
    case "revisioneConfermata":
      return { ...stato, argomentiConfermatiPer: azione.testo };
    case "ocrConfermato":
      return { ...stato, ocrConfirmationPending: false };
    case "lacuneConfermate":
      return { ...stato, gapsAcknowledgementPending: false };
    case "modalita":
      return { ...stato, protectionMode: azione.modalita, errorMessage: null };
    case "scheda":
      return { ...stato, activeTab: azione.scheda };
    case "trascinamento":
      return { ...stato, dragActive: azione.attivo };
    case "dizionari":
      return { ...stato, dictionaryNames: azione.nomi };
    case "vocabolario":
      return { ...stato, vocabulary: azione.termini };
    case "termineAggiunto":
      return stato.vocabulary.includes(azione.termine)
        ? stato
        : { ...stato, vocabulary: [...stato.vocabulary, azione.termine] };
    case "aggiornaEntita":
      return {
        ...stato,
        entities: stato.entities.map((e) => (e.id === azione.id ? { ...e, ...azione.campi, id: e.id } : e)),
        hasUnsavedChanges: true,
      };
    case "selezionaEntita":
      return { ...stato, selectedEntityId: azione.id };
    case "categoriaOscura":
      return { ...stato, obscureCategory: azione.categoria };
    case "errore":
      return { ...stato, errorMessage: azione.messaggio };
    case "avviso":
      return { ...stato, notice: azione.testo };
    case "mappingAggiornato":
      return { ...stato, mappingCifrato: azione.mapping, hasUnsavedChanges: true };
    case "sessioneScartata":
      return { ...stato, createdSessions: stato.createdSessions.filter((id) => id !== azione.id) };
    case "modificheSalvate":
      return { ...stato, hasUnsavedChanges: false };
    case "azzeraAnalisi":
      return azzeraAnalisi(stato);
    case "documentoRiaperto": {
      // The final check of a stored text counts for nothing until it runs again in this run, and
      // the next protection detects again. Its session id is not this workspace's to discard.
      const d = azione.documento;
      return {
        ...azzeraAnalisi(stato),
        originalText: d.originalText,
        protectedText: d.protectedText,
        entities: d.entities,
        leakScanResult: d.leakScanResult,
        coverage: d.coverage,
        sessionId: d.sessionId,
        mappingCifrato: d.mappingCifrato,
        statoControllo: "non-eseguito",
        lastDetectedText: null,
        loadedDocument: null,
        documentoSalvatoId: d.id,
        errorMessage: null,
        hasUnsavedChanges: false,
      };
    }
    case "documentoSalvato":
      return { ...stato, documentoSalvatoId: azione.id, hasUnsavedChanges: false, errorMessage: null };
    case "documentoEliminato":
      return stato.documentoSalvatoId === azione.id ? { ...stato, documentoSalvatoId: null } : stato;
    case "cassettoElementi":
      return { ...stato, cassettoElementiAperto: azione.aperto };
    case "cassettoRipristino":
      return { ...stato, cassettoRipristinoAperto: azione.aperto };
  }
}

export function riduttore(stato: StatoWorkspace, azione: Azione): StatoWorkspace {
  const dopo = applica(stato, azione);
  // The confirmation blocks exist only for a loaded document: without one nothing waits.
  if (dopo.loadedDocument === null && (dopo.ocrConfirmationPending || dopo.gapsAcknowledgementPending)) {
    return { ...dopo, ocrConfirmationPending: false, gapsAcknowledgementPending: false };
  }
  return dopo;
}
