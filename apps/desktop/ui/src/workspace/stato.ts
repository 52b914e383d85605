// The workspace's whole state, in slices, and the one reducer that changes it. Every command result
// reaches the reducer as a named action and is applied to the state current when it arrives. A
// slice whose fields an action leaves as they are stays the same object, so a reader of one slice,
// or of one field, sees no change when another changes.
import {
  accoda,
  aggiornaVoce,
  segnaAperto,
  chiudiAperto,
  segnaNonLeggibile,
  togliVoce,
  type CampiVoce,
  type VoceCoda,
} from "./coda/coda";
import { partiNonLetteDi, statoDelControllo, vuoto, type ModalitaProtezione, type StatoControllo } from "./derivati";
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

// The text in the workspace and the file it came from, with what that file still asks.
export type FettaDocumento = {
  originalText: string;
  loadedDocument: LoadDocumentResponse | null;
  ocrConfirmationPending: boolean;
  gapsAcknowledgementPending: boolean;
  isLoadingFile: boolean;
  // Foreground loads still running: `isLoadingFile` holds while one is.
  caricamentiInCorso: number;
  // How many times a new text came into the editor (a file opened, a stored document reopened, a
  // text pasted over the whole one or typed into a cleared editor): each starts a new conversation.
  testiNuovi: number;
};

// The last detection and the person's review of its findings.
export type FettaAnalisi = {
  entities: DetectedEntity[];
  lastDetectedText: string | null;
  coverage: CoperturaScansione | null;
  isScanStale: boolean;
  nerInfo: NerInfo | null;
  selectedEntityId: string | null;
  // Detections asked by the user and not yet answered: the page shows it works.
  rilevamentiInCorso: number;
};

// The protection asked for and the protected text it gave, with its session.
export type FettaProtezione = {
  protectionMode: ModalitaProtezione;
  protectedText: string;
  sessionId: string | null;
  mappingCifrato: string | null;
  // Session ids obtained from `protect_text` and not yet discarded, in order of arrival.
  createdSessions: string[];
  // Protections asked by the user and not yet answered.
  protezioniInCorso: number;
};

// The final check of the protected text and the confirmation of its re-reading.
export type FettaControllo = {
  leakScanResult: LeakScanSummary | null;
  statoControllo: StatoControllo;
  argomentiConfermatiPer: string | null;
};

// The stored document the work belongs to.
export type FettaSalvataggio = {
  // The id of the stored document open in the workspace; null for a new document.
  documentoSalvatoId: string | null;
  hasUnsavedChanges: boolean;
};

// What is read at start: the personal vocabulary and the dictionaries' names.
export type FettaElenchi = {
  vocabulary: string[];
  dictionaryNames: Record<string, string>;
};

// The file queue.
export type FettaCoda = {
  voci: VoceCoda[];
};

export type FettaMessaggi = {
  errorMessage: string | null;
  notice: string | null;
};

// What the page shows and where the person is in it.
export type FettaVista = {
  activeTab: Scheda;
  selectionText: string;
  obscureCategory: string;
  dragActive: boolean;
  // The two drawers over the workspace.
  cassettoElementiAperto: boolean;
  cassettoRipristinoAperto: boolean;
};

export type StatoWorkspace = {
  documento: FettaDocumento;
  analisi: FettaAnalisi;
  protezione: FettaProtezione;
  controllo: FettaControllo;
  salvataggio: FettaSalvataggio;
  elenchi: FettaElenchi;
  coda: FettaCoda;
  messaggi: FettaMessaggi;
  vista: FettaVista;
};

export const statoIniziale: StatoWorkspace = {
  documento: {
    originalText: "",
    loadedDocument: null,
    ocrConfirmationPending: false,
    gapsAcknowledgementPending: false,
    isLoadingFile: false,
    caricamentiInCorso: 0,
    testiNuovi: 0,
  },
  analisi: {
    entities: [],
    lastDetectedText: null,
    coverage: null,
    isScanStale: false,
    nerInfo: null,
    selectedEntityId: null,
    rilevamentiInCorso: 0,
  },
  protezione: {
    protectionMode: "reversibile",
    protectedText: "",
    sessionId: null,
    mappingCifrato: null,
    createdSessions: [],
    protezioniInCorso: 0,
  },
  controllo: { leakScanResult: null, statoControllo: "non-eseguito", argomentiConfermatiPer: null },
  salvataggio: { documentoSalvatoId: null, hasUnsavedChanges: false },
  elenchi: { vocabulary: [], dictionaryNames: {} },
  coda: { voci: [] },
  messaggi: { errorMessage: null, notice: null },
  vista: {
    activeTab: "testo",
    selectionText: "",
    obscureCategory: "NomeCompleto",
    dragActive: false,
    cassettoElementiAperto: false,
    cassettoRipristinoAperto: false,
  },
};

// Some fields of some slices.
export type CambioWorkspace = { readonly [F in keyof StatoWorkspace]?: Partial<StatoWorkspace[F]> };

// The state with the fields changed. A slice whose fields all keep their values stays the same
// object, and the state too when every slice does.
export function cambia(stato: StatoWorkspace, cambio: CambioWorkspace): StatoWorkspace {
  let dopo = stato;
  for (const nome of Object.keys(cambio) as (keyof StatoWorkspace)[]) {
    const campi: Record<string, unknown> | undefined = cambio[nome];
    if (campi === undefined) continue;
    const fetta: Record<string, unknown> = stato[nome];
    if (Object.keys(campi).every((campo) => Object.is(fetta[campo], campi[campo]))) continue;
    if (dopo === stato) dopo = { ...stato };
    (dopo as Record<string, unknown>)[nome] = { ...fetta, ...campi };
  }
  return dopo;
}

// Empties the analysis of the current text; the text, the last detected text, the loaded
// document and its two confirmation flags stay.
export function azzeraAnalisi(stato: StatoWorkspace): StatoWorkspace {
  return cambia(stato, {
    analisi: { entities: [], coverage: null, isScanStale: false, nerInfo: null, selectedEntityId: null },
    protezione: { protectedText: "", sessionId: null, mappingCifrato: null },
    controllo: { leakScanResult: null, statoControllo: "non-eseguito", argomentiConfermatiPer: null },
    messaggi: { notice: null },
  });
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
function selezioneRiportata(analisi: FettaAnalisi, nuove: readonly DetectedEntity[]): string | null {
  const scelta = analisi.entities.find((e) => e.id === analisi.selectedEntityId);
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
  // `nuovo`: the change replaced the whole text (a paste over all of it).
  | { tipo: "testoModificato"; testo: string; nuovo?: boolean }
  | { tipo: "selezione"; testo: string }
  | { tipo: "percorsiArrivati"; percorsi: string[] }
  // The background analysis of a queued file, and the queue's own buttons.
  | { tipo: "voceAggiornata"; percorso: string; campi: CampiVoce }
  | { tipo: "voceTolta"; percorso: string }
  | { tipo: "codaSvuotata" }
  | { tipo: "caricamentoIniziato"; percorso: string }
  | { tipo: "caricamentoRiuscito"; percorso: string; documento: LoadDocumentResponse }
  // `messaggio` for the file's queue entry, which names it; `riga`, naming it, for the editor's side.
  | { tipo: "caricamentoFallito"; percorso: string; messaggio: string; riga?: string }
  // `mantieniRevisione`: the detection runs again to find more (a learned term, a re-scan), so the
  // person's decisions are carried over when the text is the one detected last.
  | { tipo: "rilevamentoRiuscito"; testo: string; risposta: DetectEntitiesResponse; mantieniRevisione?: boolean }
  | { tipo: "rilevamentoFallito"; messaggio: string }
  // Around a detection or a protection, whatever its end.
  | { tipo: "rilevamentoIniziato" }
  | { tipo: "rilevamentoFinito" }
  | { tipo: "protezioneIniziata" }
  | { tipo: "protezioneFinita" }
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
  // The workspace taken down: it discards every session it still holds.
  | { tipo: "sessioniTutteScartate" }
  | { tipo: "modificheSalvate" }
  | { tipo: "azzeraAnalisi" }
  | { tipo: "documentoRiaperto"; documento: DocumentoRiaperto }
  // The work stored under `id`; a stored document deleted, which the workspace may hold open.
  | { tipo: "documentoSalvato"; id: string }
  | { tipo: "documentoEliminato"; id: string }
  | { tipo: "cassettoElementi"; aperto: boolean }
  | { tipo: "cassettoRipristino"; aperto: boolean };

function esegui(stato: StatoWorkspace, azione: Azione): StatoWorkspace {
  const { documento, analisi, protezione } = stato;
  switch (azione.tipo) {
    case "testoModificato": {
      const modificato = cambia(stato, {
        documento: { originalText: azione.testo },
        salvataggio: { hasUnsavedChanges: true },
      });
      if (azione.nuovo !== true && !(vuoto(documento.originalText) && !vuoto(azione.testo))) return modificato;
      // Another text: the file that was open is no longer in the editor, nor is its conversation.
      return cambia(modificato, {
        documento: {
          testiNuovi: documento.testiNuovi + 1,
          loadedDocument: null,
          ocrConfirmationPending: false,
          gapsAcknowledgementPending: false,
        },
        coda: { voci: chiudiAperto(stato.coda.voci) },
      });
    }
    case "selezione":
      return cambia(stato, { vista: { selectionText: azione.testo } });
    case "percorsiArrivati":
      return cambia(stato, { coda: { voci: accoda(stato.coda.voci, azione.percorsi) } });
    case "voceAggiornata":
      return cambia(stato, { coda: { voci: aggiornaVoce(stato.coda.voci, azione.percorso, azione.campi) } });
    case "voceTolta":
      return cambia(stato, { coda: { voci: togliVoce(stato.coda.voci, azione.percorso) } });
    case "codaSvuotata":
      return cambia(stato, { coda: { voci: [] } });
    case "caricamentoIniziato":
      return cambia(stato, {
        documento: { caricamentiInCorso: documento.caricamentiInCorso + 1, isLoadingFile: true },
        messaggi: { errorMessage: null },
      });
    case "caricamentoRiuscito": {
      const caricato = azione.documento;
      const caricamentiInCorso = Math.max(0, documento.caricamentiInCorso - 1);
      return cambia(azzeraAnalisi(stato), {
        documento: {
          loadedDocument: caricato,
          originalText: caricato.text,
          ocrConfirmationPending: caricato.da_ocr === true,
          gapsAcknowledgementPending: partiNonLetteDi(caricato).length > 0,
          caricamentiInCorso,
          isLoadingFile: caricamentiInCorso > 0,
          testiNuovi: documento.testiNuovi + 1,
        },
        coda: { voci: segnaAperto(stato.coda.voci, azione.percorso) },
        salvataggio: { documentoSalvatoId: null, hasUnsavedChanges: true },
      });
    }
    case "caricamentoFallito": {
      // The editor still holds the document that was open, with the confirmations it waits for.
      const caricamentiInCorso = Math.max(0, documento.caricamentiInCorso - 1);
      return cambia(stato, {
        documento: {
          caricamentiInCorso,
          isLoadingFile: caricamentiInCorso > 0,
        },
        coda: { voci: segnaNonLeggibile(stato.coda.voci, azione.percorso, azione.messaggio) },
        messaggi: { errorMessage: azione.riga ?? azione.messaggio },
      });
    }
    case "rilevamentoRiuscito": {
      const r = azione.risposta;
      const stessoTesto = azione.mantieniRevisione === true && azione.testo === analisi.lastDetectedText;
      const entities = stessoTesto ? riportaRevisione(analisi.entities, r.entities) : r.entities;
      return cambia(stato, {
        analisi: {
          entities,
          selectedEntityId: stessoTesto ? selezioneRiportata(analisi, entities) : analisi.selectedEntityId,
          lastDetectedText: azione.testo,
          coverage: r.coverage,
          isScanStale: false,
          nerInfo: { ran: r.ner_ran, error: r.ner_error ?? null, model: r.ner_model ?? null, license: r.ner_license ?? null },
        },
        salvataggio: { hasUnsavedChanges: true },
        messaggi: { errorMessage: null },
      });
    }
    case "rilevamentoFallito":
      return cambia(stato, { messaggi: { errorMessage: azione.messaggio } });
    case "rilevamentoIniziato":
      return cambia(stato, { analisi: { rilevamentiInCorso: analisi.rilevamentiInCorso + 1 } });
    case "rilevamentoFinito":
      return cambia(stato, { analisi: { rilevamentiInCorso: Math.max(0, analisi.rilevamentiInCorso - 1) } });
    case "protezioneIniziata":
      return cambia(stato, { protezione: { protezioniInCorso: protezione.protezioniInCorso + 1 } });
    case "protezioneFinita":
      return cambia(stato, { protezione: { protezioniInCorso: Math.max(0, protezione.protezioniInCorso - 1) } });
    case "freschezza":
      if (analisi.coverage !== azione.coverage) return stato;
      return cambia(stato, { analisi: { isScanStale: !azione.fresca } });
    case "nienteDaProteggere":
      return cambia(stato, {
        protezione: { protectedText: "" },
        controllo: { leakScanResult: null },
        messaggi: { errorMessage: azione.messaggio },
      });
    case "protezioneRiuscita": {
      const r = azione.risposta;
      const id = r.session_id ?? null;
      const createdSessions =
        id !== null && !protezione.createdSessions.includes(id) ? [...protezione.createdSessions, id] : protezione.createdSessions;
      const dopo = cambia(stato, {
        protezione: { protectedText: r.protected_text, createdSessions, sessionId: id, mappingCifrato: r.mapping_cifrato ?? null },
        salvataggio: { hasUnsavedChanges: true },
      });
      if (r.protected_text === "") return dopo;
      return cambia(dopo, { controllo: { statoControllo: "in-corso", argomentiConfermatiPer: null } });
    }
    case "protezioneFallita":
      return cambia(stato, { messaggi: { errorMessage: azione.messaggio } });
    case "controlloRiuscito":
      if (protezione.protectedText !== azione.perTesto) return stato;
      return cambia(stato, {
        controllo: { leakScanResult: azione.summary, statoControllo: statoDelControllo(azione.summary) },
      });
    case "controlloFallito":
      if (protezione.protectedText !== azione.perTesto) return stato;
      return cambia(stato, { controllo: { leakScanResult: null, statoControllo: "errore" } });
    case "revisioneConfermata":
      return cambia(stato, { controllo: { argomentiConfermatiPer: azione.testo } });
    case "ocrConfermato":
      return cambia(stato, { documento: { ocrConfirmationPending: false } });
    case "lacuneConfermate":
      return cambia(stato, { documento: { gapsAcknowledgementPending: false } });
    case "modalita":
      return cambia(stato, { protezione: { protectionMode: azione.modalita }, messaggi: { errorMessage: null } });
    case "scheda":
      return cambia(stato, { vista: { activeTab: azione.scheda } });
    case "trascinamento":
      return cambia(stato, { vista: { dragActive: azione.attivo } });
    case "dizionari":
      return cambia(stato, { elenchi: { dictionaryNames: azione.nomi } });
    case "vocabolario":
      return cambia(stato, { elenchi: { vocabulary: azione.termini } });
    case "termineAggiunto": {
      const { vocabulary } = stato.elenchi;
      if (vocabulary.includes(azione.termine)) return stato;
      return cambia(stato, { elenchi: { vocabulary: [...vocabulary, azione.termine] } });
    }
    case "aggiornaEntita":
      return cambia(stato, {
        analisi: {
          entities: analisi.entities.map((e) => (e.id === azione.id ? { ...e, ...azione.campi, id: e.id } : e)),
        },
        salvataggio: { hasUnsavedChanges: true },
      });
    case "selezionaEntita":
      return cambia(stato, { analisi: { selectedEntityId: azione.id } });
    case "categoriaOscura":
      return cambia(stato, { vista: { obscureCategory: azione.categoria } });
    case "errore":
      return cambia(stato, { messaggi: { errorMessage: azione.messaggio } });
    case "avviso":
      return cambia(stato, { messaggi: { notice: azione.testo } });
    case "mappingAggiornato":
      return cambia(stato, { protezione: { mappingCifrato: azione.mapping }, salvataggio: { hasUnsavedChanges: true } });
    case "sessioneScartata":
      return cambia(stato, {
        protezione: { createdSessions: protezione.createdSessions.filter((id) => id !== azione.id) },
      });
    case "sessioniTutteScartate":
      if (protezione.createdSessions.length === 0) return stato;
      return cambia(stato, { protezione: { createdSessions: [] } });
    case "modificheSalvate":
      return cambia(stato, { salvataggio: { hasUnsavedChanges: false } });
    case "azzeraAnalisi":
      return azzeraAnalisi(stato);
    case "documentoRiaperto": {
      // The final check of a stored text counts for nothing until it runs again in this run, and
      // the next protection detects again. Its session id is not this workspace's to discard.
      const d = azione.documento;
      return cambia(azzeraAnalisi(stato), {
        documento: { originalText: d.originalText, loadedDocument: null, testiNuovi: documento.testiNuovi + 1 },
        coda: { voci: chiudiAperto(stato.coda.voci) },
        analisi: { entities: d.entities, coverage: d.coverage, lastDetectedText: null },
        protezione: { protectedText: d.protectedText, sessionId: d.sessionId, mappingCifrato: d.mappingCifrato },
        controllo: { leakScanResult: d.leakScanResult, statoControllo: "non-eseguito" },
        salvataggio: { documentoSalvatoId: d.id, hasUnsavedChanges: false },
        messaggi: { errorMessage: null },
      });
    }
    case "documentoSalvato":
      return cambia(stato, {
        salvataggio: { documentoSalvatoId: azione.id, hasUnsavedChanges: false },
        messaggi: { errorMessage: null },
      });
    case "documentoEliminato":
      if (stato.salvataggio.documentoSalvatoId !== azione.id) return stato;
      return cambia(stato, { salvataggio: { documentoSalvatoId: null } });
    case "cassettoElementi":
      return cambia(stato, { vista: { cassettoElementiAperto: azione.aperto } });
    case "cassettoRipristino":
      return cambia(stato, { vista: { cassettoRipristinoAperto: azione.aperto } });
  }
}

export function riduttore(stato: StatoWorkspace, azione: Azione): StatoWorkspace {
  const dopo = esegui(stato, azione);
  // The confirmation blocks exist only for a loaded document: without one nothing waits.
  const { loadedDocument, ocrConfirmationPending, gapsAcknowledgementPending } = dopo.documento;
  if (loadedDocument === null && (ocrConfirmationPending || gapsAcknowledgementPending)) {
    return cambia(dopo, { documento: { ocrConfirmationPending: false, gapsAcknowledgementPending: false } });
  }
  return dopo;
}
