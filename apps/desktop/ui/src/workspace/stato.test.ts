import { describe, expect, it } from "vitest";

import { riassunto } from "../prova/dati";
import { statoCon, unisci } from "../prova/cambi";
import {
  azzeraAnalisi,
  cambia,
  riduttore,
  riportaRevisione,
  statoIniziale,
  type Azione,
  type CambioWorkspace,
  type StatoWorkspace,
} from "./stato";
import type { CoperturaScansione, DetectedEntity, LeakScanSummary, LoadDocumentResponse } from "./tipi";

function entita(id: string, review_status: DetectedEntity["review_status"] = "Pending"): DetectedEntity {
  return {
    id,
    category: "Email",
    original_value: "mario.rossi@example.it",
    start: 0,
    end: 22,
    source: "DeterministicRule",
    confidence: "High",
    deterministically_validated: true,
    review_status,
    placeholder: null,
  };
}

const copertura: CoperturaScansione = {
  dizionari_usati: [],
  dizionari_mancanti: [],
  ner_attivo: true,
  ner_modello: "xx_ent_wiki_sm",
  voci_vocabolario: 0,
  impronta_testo: "18446744073709551615",
};

const sicuro: LeakScanSummary = riassunto({ revisione_obbligatoria: true, motivo_revisione: "politica" });

function documento(campi: Partial<LoadDocumentResponse>): LoadDocumentResponse {
  return {
    text: "Testo del file.",
    file_name: "lettera.pdf",
    format: "pdf",
    pages: 2,
    percorso: "/tmp/lettera.pdf",
    da_ocr: false,
    pages_estimated: false,
    copertura: { esito: "completa" },
    avvisi: [],
    ...campi,
  };
}

// A workspace in the middle of its work: a text detected, protected, checked and confirmed.
const alLavoro: StatoWorkspace = statoCon({
  documento: {
    originalText: "Scrive mario.rossi@example.it.",
    loadedDocument: documento({ da_ocr: true }),
    ocrConfirmationPending: true,
  },
  analisi: {
    lastDetectedText: "Scrive mario.rossi@example.it.",
    entities: [entita("a", "Confirmed"), entita("b", "Rejected")],
    coverage: copertura,
    nerInfo: { ran: true, error: null, model: "m", license: "MIT" },
    selectedEntityId: "a",
  },
  protezione: { protectedText: "Scrive [EMAIL_1].", sessionId: "s1", createdSessions: ["s1"], mappingCifrato: "cifrato" },
  controllo: { leakScanResult: sicuro, statoControllo: "sicuro", argomentiConfermatiPer: "Scrive [EMAIL_1]." },
  messaggi: { notice: "Copiato" },
  coda: { voci: [{ percorso: "/tmp/lettera.pdf", nome: "lettera.pdf", stato: "aperto" }] },
});

const analisiVuota: CambioWorkspace = {
  analisi: { entities: [], coverage: null, isScanStale: false, nerInfo: null, selectedEntityId: null },
  protezione: { protectedText: "", sessionId: null, mappingCifrato: null },
  controllo: { leakScanResult: null, statoControllo: "non-eseguito", argomentiConfermatiPer: null },
  messaggi: { notice: null },
};

type Caso = { nome: string; prima?: CambioWorkspace; azione: Azione; atteso: CambioWorkspace };

const casi: Caso[] = [
  {
    nome: "the analysis reset empties the analysis and keeps text, document and flags",
    azione: { tipo: "azzeraAnalisi" },
    atteso: unisci(analisiVuota, {
      documento: {
        originalText: alLavoro.documento.originalText,
        loadedDocument: alLavoro.documento.loadedDocument,
        ocrConfirmationPending: true,
      },
      analisi: { lastDetectedText: alLavoro.analisi.lastDetectedText },
      protezione: { createdSessions: ["s1"] },
    }),
  },
  {
    nome: "a loaded scan with a gap resets the analysis and waits for both confirmations",
    prima: {
      documento: { caricamentiInCorso: 1, isLoadingFile: true },
      salvataggio: { documentoSalvatoId: "doc-1", hasUnsavedChanges: false },
    },
    azione: {
      tipo: "caricamentoRiuscito",
      percorso: "/tmp/scansione.png",
      documento: documento({
        text: "Testo riconosciuto.",
        da_ocr: true,
        copertura: { esito: "parziale", lacune: [{ tipo: "parte_illegibile", dove: "pagina 1", motivo: "sfocata" }] },
      }),
    },
    atteso: unisci(analisiVuota, {
      documento: {
        originalText: "Testo riconosciuto.",
        ocrConfirmationPending: true,
        gapsAcknowledgementPending: true,
        isLoadingFile: false,
      },
      analisi: { lastDetectedText: alLavoro.analisi.lastDetectedText },
      salvataggio: { documentoSalvatoId: null, hasUnsavedChanges: true },
    }),
  },
  {
    nome: "a failed load keeps text, analysis, and the document in the editor with the confirmation it waits for",
    prima: { documento: { caricamentiInCorso: 1, isLoadingFile: true } },
    azione: { tipo: "caricamentoFallito", percorso: "/tmp/lettera.pdf", messaggio: "Il file non è leggibile." },
    atteso: {
      messaggi: { errorMessage: "Il file non è leggibile." },
      documento: {
        loadedDocument: alLavoro.documento.loadedDocument,
        ocrConfirmationPending: true,
        gapsAcknowledgementPending: false,
        originalText: alLavoro.documento.originalText,
        isLoadingFile: false,
      },
      analisi: { entities: alLavoro.analisi.entities },
      protezione: { protectedText: alLavoro.protezione.protectedText },
      coda: {
        voci: [{ percorso: "/tmp/lettera.pdf", nome: "lettera.pdf", stato: "non-leggibile", errore: "Il file non è leggibile." }],
      },
    },
  },
  {
    nome: "an edit of the open file keeps it, its confirmation and its conversation",
    azione: { tipo: "testoModificato", testo: "Scrive mario.rossi@example.it. Saluti." },
    atteso: {
      documento: { loadedDocument: alLavoro.documento.loadedDocument, ocrConfirmationPending: true, testiNuovi: 0 },
      coda: { voci: alLavoro.coda.voci },
    },
  },
  {
    nome: "a paste over the whole text starts a new conversation and closes the file",
    azione: { tipo: "testoModificato", testo: "Tutt'altro testo.", nuovo: true },
    atteso: {
      documento: { originalText: "Tutt'altro testo.", loadedDocument: null, ocrConfirmationPending: false, testiNuovi: 1 },
      coda: { voci: [{ percorso: "/tmp/lettera.pdf", nome: "lettera.pdf", stato: "analizzato" }] },
      protezione: { protectedText: alLavoro.protezione.protectedText },
    },
  },
  {
    nome: "a text typed into a cleared editor starts a new conversation",
    prima: { documento: { originalText: "  \n", testiNuovi: 3 } },
    azione: { tipo: "testoModificato", testo: "C" },
    atteso: { documento: { loadedDocument: null, testiNuovi: 4 }, coda: { voci: [{ percorso: "/tmp/lettera.pdf", nome: "lettera.pdf", stato: "analizzato" }] } },
  },
  {
    nome: "clearing the editor is not yet a new text",
    azione: { tipo: "testoModificato", testo: "" },
    atteso: { documento: { loadedDocument: alLavoro.documento.loadedDocument, testiNuovi: 0 } },
  },
  {
    nome: "one of two loads ending leaves the other loading",
    prima: { documento: { caricamentiInCorso: 2, isLoadingFile: true } },
    azione: { tipo: "caricamentoFallito", percorso: "/tmp/x", messaggio: "no" },
    atteso: { documento: { isLoadingFile: true, caricamentiInCorso: 1 } },
  },
  {
    nome: "a detection replaces the reviewed findings with fresh ones and leaves the protection alone",
    azione: {
      tipo: "rilevamentoRiuscito",
      testo: "Scrive mario.rossi@example.it.",
      risposta: {
        entities: [entita("a"), entita("b")],
        ner_ran: false,
        ner_error: "spento",
        ner_model: null,
        ner_license: null,
        dictionaries_used: [],
        coverage: copertura,
      },
    },
    atteso: {
      analisi: {
        entities: [entita("a"), entita("b")],
        nerInfo: { ran: false, error: "spento", model: null, license: null },
        isScanStale: false,
      },
      protezione: { protectedText: alLavoro.protezione.protectedText },
      controllo: {
        leakScanResult: sicuro,
        statoControllo: "sicuro",
        argomentiConfermatiPer: alLavoro.controllo.argomentiConfermatiPer,
      },
      messaggi: { errorMessage: null },
    },
  },
  {
    nome: "an edit changes the text only",
    azione: { tipo: "testoModificato", testo: "Altro testo." },
    atteso: {
      documento: { originalText: "Altro testo." },
      salvataggio: { hasUnsavedChanges: true },
      controllo: { statoControllo: "sicuro" },
      protezione: { protectedText: alLavoro.protezione.protectedText },
      analisi: { entities: alLavoro.analisi.entities },
    },
  },
  {
    nome: "a protection with the same text clears the confirmation all the same",
    azione: {
      tipo: "protezioneRiuscita",
      risposta: { protected_text: "Scrive [EMAIL_1].", session_id: "s2", mapping_cifrato: "nuovo" },
    },
    atteso: {
      protezione: {
        protectedText: "Scrive [EMAIL_1].",
        sessionId: "s2",
        createdSessions: ["s1", "s2"],
        mappingCifrato: "nuovo",
      },
      controllo: { statoControllo: "in-corso", argomentiConfermatiPer: null, leakScanResult: sicuro },
    },
  },
  {
    nome: "an irreversible protection opens no session",
    prima: { protezione: { createdSessions: [] } },
    azione: { tipo: "protezioneRiuscita", risposta: { protected_text: "Scrive [EMAIL].", session_id: null, mapping_cifrato: null } },
    atteso: { protezione: { sessionId: null, mappingCifrato: null, createdSessions: [] } },
  },
  {
    nome: "an empty protected text leaves the final-check state as it was",
    azione: { tipo: "protezioneRiuscita", risposta: { protected_text: "", session_id: "s3", mapping_cifrato: "m" } },
    atteso: {
      protezione: { protectedText: "" },
      controllo: { statoControllo: "sicuro", argomentiConfermatiPer: alLavoro.controllo.argomentiConfermatiPer },
    },
  },
  {
    nome: "a summary of an older protected text is dropped",
    prima: { controllo: { statoControllo: "in-corso" } },
    azione: { tipo: "controlloRiuscito", perTesto: "Vecchio [EMAIL_1].", summary: { ...sicuro, risk: "Alto", blocked: true } },
    atteso: { controllo: { statoControllo: "in-corso", leakScanResult: sicuro } },
  },
  {
    nome: "a blocked summary",
    prima: { controllo: { statoControllo: "in-corso" } },
    azione: { tipo: "controlloRiuscito", perTesto: "Scrive [EMAIL_1].", summary: { ...sicuro, risk: "Alto", blocked: true } },
    atteso: { controllo: { statoControllo: "bloccato" } },
  },
  {
    nome: "a failed final check",
    prima: { controllo: { statoControllo: "in-corso" } },
    azione: { tipo: "controlloFallito", perTesto: "Scrive [EMAIL_1]." },
    atteso: { controllo: { statoControllo: "errore", leakScanResult: null } },
  },
  {
    nome: "a stale answer about the kept coverage",
    azione: { tipo: "freschezza", coverage: copertura, fresca: false },
    atteso: { analisi: { isScanStale: true } },
  },
  {
    nome: "an answer about an older coverage is dropped",
    azione: { tipo: "freschezza", coverage: { ...copertura }, fresca: false },
    atteso: { analisi: { isScanStale: false } },
  },
  {
    nome: "a mode change clears the message",
    prima: { messaggi: { errorMessage: "Errore durante la protezione del testo. Riprova." } },
    azione: { tipo: "modalita", modalita: "irreversibile" },
    atteso: { protezione: { protectionMode: "irreversibile" }, messaggi: { errorMessage: null } },
  },
  {
    nome: "a finding's update merges the fields into it",
    azione: { tipo: "aggiornaEntita", id: "b", campi: { review_status: "Confirmed", id: "z" } },
    atteso: {
      analisi: { entities: [entita("a", "Confirmed"), entita("b", "Confirmed")] },
      salvataggio: { hasUnsavedChanges: true },
    },
  },
  {
    nome: "nothing to protect",
    azione: { tipo: "nienteDaProteggere", messaggio: "niente" },
    atteso: { protezione: { protectedText: "" }, controllo: { leakScanResult: null }, messaggi: { errorMessage: "niente" } },
  },
  {
    nome: "no loaded document, nothing waits",
    prima: { documento: { loadedDocument: null, gapsAcknowledgementPending: true } },
    azione: { tipo: "scheda", scheda: "chat" },
    atteso: { documento: { ocrConfirmationPending: false, gapsAcknowledgementPending: false } },
  },
  {
    nome: "a stored save names the stored document and clears the message",
    prima: {
      salvataggio: { documentoSalvatoId: null, hasUnsavedChanges: true },
      messaggi: { errorMessage: "Errore durante il salvataggio del documento." },
    },
    azione: { tipo: "documentoSalvato", id: "doc-2" },
    atteso: {
      salvataggio: { documentoSalvatoId: "doc-2", hasUnsavedChanges: false },
      messaggi: { errorMessage: null },
      documento: { originalText: alLavoro.documento.originalText },
    },
  },
  {
    nome: "deleting the stored document open leaves the text as a new one",
    prima: { salvataggio: { documentoSalvatoId: "doc-2", hasUnsavedChanges: false } },
    azione: { tipo: "documentoEliminato", id: "doc-2" },
    atteso: {
      salvataggio: { documentoSalvatoId: null, hasUnsavedChanges: false },
      documento: { originalText: alLavoro.documento.originalText },
    },
  },
  {
    nome: "deleting another stored document leaves the open one",
    prima: { salvataggio: { documentoSalvatoId: "doc-2" } },
    azione: { tipo: "documentoEliminato", id: "doc-3" },
    atteso: { salvataggio: { documentoSalvatoId: "doc-2" } },
  },
  {
    nome: "the background analysis updates its entry only",
    prima: { coda: { voci: [...alLavoro.coda.voci, { percorso: "/b.txt", nome: "b.txt", stato: "in-analisi" }] } },
    azione: { tipo: "voceAggiornata", percorso: "/b.txt", campi: { stato: "analizzato", quanti: 2, daOcr: false } },
    atteso: {
      coda: {
        voci: [...alLavoro.coda.voci, { percorso: "/b.txt", nome: "b.txt", stato: "analizzato", quanti: 2, daOcr: false }],
      },
    },
  },
  {
    nome: "an entry taken off the queue",
    prima: { coda: { voci: [...alLavoro.coda.voci, { percorso: "/b.txt", nome: "b.txt", stato: "in-attesa" }] } },
    azione: { tipo: "voceTolta", percorso: "/tmp/lettera.pdf" },
    atteso: {
      coda: { voci: [{ percorso: "/b.txt", nome: "b.txt", stato: "in-attesa" }] },
      documento: { loadedDocument: alLavoro.documento.loadedDocument },
    },
  },
  {
    nome: "the queue emptied keeps the open document",
    azione: { tipo: "codaSvuotata" },
    atteso: {
      coda: { voci: [] },
      documento: { loadedDocument: alLavoro.documento.loadedDocument, originalText: alLavoro.documento.originalText },
    },
  },
  {
    nome: "the scanned-items drawer opens",
    azione: { tipo: "cassettoElementi", aperto: true },
    atteso: { vista: { cassettoElementiAperto: true, cassettoRipristinoAperto: false } },
  },
  {
    nome: "the restore drawer closes",
    prima: { vista: { cassettoRipristinoAperto: true } },
    azione: { tipo: "cassettoRipristino", aperto: false },
    atteso: { vista: { cassettoRipristinoAperto: false } },
  },
  {
    nome: "a reopened document comes back unchecked, with no file and a detection to run again",
    azione: {
      tipo: "documentoRiaperto",
      documento: {
        id: "doc-7",
        originalText: "Testo salvato.",
        protectedText: "Testo [PERSONA_1].",
        entities: [entita("c", "Confirmed")],
        leakScanResult: sicuro,
        coverage: copertura,
        sessionId: "salvata",
        mappingCifrato: "m-salvato",
      },
    },
    atteso: {
      documento: { originalText: "Testo salvato.", loadedDocument: null, ocrConfirmationPending: false },
      analisi: { entities: [entita("c", "Confirmed")], lastDetectedText: null },
      protezione: { protectedText: "Testo [PERSONA_1].", sessionId: "salvata", createdSessions: ["s1"] },
      controllo: { leakScanResult: sicuro, statoControllo: "non-eseguito", argomentiConfermatiPer: null },
      salvataggio: { documentoSalvatoId: "doc-7", hasUnsavedChanges: false },
    },
  },
  {
    nome: "a discarded session leaves the set",
    azione: { tipo: "sessioneScartata", id: "s1" },
    atteso: { protezione: { createdSessions: [] } },
  },
  {
    nome: "a second detection asked while one runs",
    prima: { analisi: { rilevamentiInCorso: 1 } },
    azione: { tipo: "rilevamentoIniziato" },
    atteso: { analisi: { rilevamentiInCorso: 2, entities: alLavoro.analisi.entities } },
  },
  {
    nome: "a detection's end, whatever its answer, never counts below none",
    azione: { tipo: "rilevamentoFinito" },
    atteso: { analisi: { rilevamentiInCorso: 0 } },
  },
  {
    nome: "a protection asked and answered",
    prima: { protezione: { protezioniInCorso: 1 } },
    azione: { tipo: "protezioneFinita" },
    atteso: { protezione: { protezioniInCorso: 0, protectedText: alLavoro.protezione.protectedText } },
  },
  {
    nome: "the workspace taken down holds no session any more",
    prima: { protezione: { createdSessions: ["s0", "s1"] } },
    azione: { tipo: "sessioniTutteScartate" },
    atteso: { protezione: { createdSessions: [], sessionId: "s1" } },
  },
];

describe("riduttore", () => {
  it.each(casi)("$nome", ({ prima = {}, azione, atteso }) => {
    expect(riduttore(cambia(alLavoro, prima), azione)).toMatchObject(atteso);
  });

  it("changes nothing it is not asked to", () => {
    const dopo = riduttore(alLavoro, { tipo: "selezione", testo: "mario" });
    expect(dopo).toEqual(cambia(alLavoro, { vista: { selectionText: "mario" } }));
  });

  it("opens the loaded path in the queue and leaves the previous open file analysed", () => {
    const prima = cambia(alLavoro, {
      coda: { voci: [...alLavoro.coda.voci, { percorso: "/b.txt", nome: "b.txt", stato: "in-attesa" }] },
    });
    const dopo = riduttore(prima, { tipo: "caricamentoRiuscito", percorso: "/b.txt", documento: documento({}) });
    expect(dopo.coda.voci.map((v) => v.stato)).toEqual(["analizzato", "aperto"]);
  });

  it("keeps the coverage record it was given, fingerprint and all", () => {
    const dopo = riduttore(statoIniziale, {
      tipo: "rilevamentoRiuscito",
      testo: "x",
      risposta: { entities: [], ner_ran: true, ner_error: null, ner_model: "m", ner_license: "MIT", dictionaries_used: [], coverage: copertura },
    });
    expect(dopo.analisi.coverage).toBe(copertura);
  });

  it("resets as the reducer's action does", () => {
    expect(azzeraAnalisi(alLavoro)).toEqual(riduttore(alLavoro, { tipo: "azzeraAnalisi" }));
  });
});

// Which slices an action gives anew: the others stay the very objects they were, which is what
// lets a reader of one of them skip the change.
describe("the slices an action changes", () => {
  type CasoFette = { nome: string; prima?: CambioWorkspace; azione: Azione; cambiate: (keyof StatoWorkspace)[] };
  const casiFette: CasoFette[] = [
    { nome: "a selection", azione: { tipo: "selezione", testo: "mario" }, cambiate: ["vista"] },
    {
      nome: "an edit",
      prima: { salvataggio: { hasUnsavedChanges: true } },
      azione: { tipo: "testoModificato", testo: "Altro testo." },
      cambiate: ["documento"],
    },
    { nome: "an edit of a saved work", azione: { tipo: "testoModificato", testo: "Altro." }, cambiate: ["documento", "salvataggio"] },
    {
      nome: "a queued file analysed",
      azione: { tipo: "voceAggiornata", percorso: "/tmp/lettera.pdf", campi: { stato: "analizzato" } },
      cambiate: ["coda"],
    },
    { nome: "a drawer opened", azione: { tipo: "cassettoElementi", aperto: true }, cambiate: ["vista"] },
    { nome: "a notice", azione: { tipo: "avviso", testo: "Copiato!" }, cambiate: ["messaggi"] },
    {
      nome: "a summary of the protected text",
      azione: { tipo: "controlloRiuscito", perTesto: "Scrive [EMAIL_1].", summary: { ...sicuro, risk: "Alto", blocked: true } },
      cambiate: ["controllo"],
    },
    {
      nome: "a load",
      azione: { tipo: "caricamentoRiuscito", percorso: "/tmp/lettera.pdf", documento: documento({}) },
      cambiate: ["documento", "analisi", "protezione", "controllo", "salvataggio", "coda", "messaggi"],
    },
    { nome: "the same notice again", azione: { tipo: "avviso", testo: "Copiato" }, cambiate: [] },
    { nome: "a known term", prima: { elenchi: { vocabulary: ["Acme"] } }, azione: { tipo: "termineAggiunto", termine: "Acme" }, cambiate: [] },
    {
      nome: "an answer about an older protected text",
      azione: { tipo: "controlloFallito", perTesto: "Vecchio [EMAIL_1]." },
      cambiate: [],
    },
  ];
  it.each(casiFette)("$nome", ({ prima = {}, azione, cambiate }) => {
    const stato = cambia(alLavoro, prima);
    const dopo = riduttore(stato, azione);
    const nomi = Object.keys(stato) as (keyof StatoWorkspace)[];
    expect(nomi.filter((nome) => dopo[nome] !== stato[nome])).toEqual(cambiate);
    expect(dopo === stato).toBe(cambiate.length === 0);
  });
});

// Findings of "Mario Rossi scrive da Bologna a mario.rossi@example.it.", as one detection gives them.
function trovata(id: string, category: string, start: number, end: number, campi: Partial<DetectedEntity> = {}) {
  return { ...entita(id), category, start, end, original_value: id, source: "GenericNer", ...campi };
}
const persona = (campi: Partial<DetectedEntity> = {}) => trovata("persona_0", "NomeCompleto", 0, 11, campi);
const citta = (campi: Partial<DetectedEntity> = {}) => trovata("citta_0", "Citta", 23, 30, campi);
const email = (campi: Partial<DetectedEntity> = {}) => trovata("email_0", "Email", 33, 55, campi);

type CasoRevisione = { nome: string; prima: DetectedEntity[]; nuove: DetectedEntity[]; attese: DetectedEntity[] };

const casiRevisione: CasoRevisione[] = [
  {
    nome: "a confirmed and an ignored finding keep their decisions under the new ids and sources",
    prima: [persona({ review_status: "Confirmed" }), citta({ review_status: "Rejected" })],
    nuove: [persona({ id: "p9", source: "PersonalVocabulary" }), citta({ id: "c9", confidence: "Low" })],
    attese: [
      persona({ id: "p9", source: "PersonalVocabulary", review_status: "Confirmed" }),
      citta({ id: "c9", confidence: "Low", review_status: "Rejected" }),
    ],
  },
  {
    nome: "an edited value and its status travel with the finding",
    prima: [citta({ review_status: "Edited", original_value: "Bologna (BO)" })],
    nuove: [citta()],
    attese: [citta({ review_status: "Edited", original_value: "Bologna (BO)" })],
  },
  {
    nome: "a new finding stays as found, and one no longer found takes its decision with it",
    prima: [citta({ review_status: "Rejected" }), email({ review_status: "Confirmed" })],
    nuove: [persona(), citta()],
    attese: [persona(), citta({ review_status: "Rejected" })],
  },
  {
    nome: "the same span of another category is another finding",
    prima: [citta({ review_status: "Rejected" })],
    nuove: [citta({ category: "Indirizzo" })],
    attese: [citta({ category: "Indirizzo" })],
  },
  {
    nome: "the same category at another span is another finding",
    prima: [citta({ review_status: "Rejected" })],
    nuove: [citta({ start: 24, end: 31 })],
    attese: [citta({ start: 24, end: 31 })],
  },
  {
    nome: "nothing found any more",
    prima: [persona({ review_status: "Confirmed" })],
    nuove: [],
    attese: [],
  },
];

describe("riportaRevisione", () => {
  it.each(casiRevisione)("$nome", ({ prima, nuove, attese }) => {
    expect(riportaRevisione(prima, nuove)).toEqual(attese);
  });
});

describe("a detection run again", () => {
  const testo = "Mario Rossi scrive da Bologna a mario.rossi@example.it.";
  const rivisto: StatoWorkspace = cambia(alLavoro, {
    documento: { originalText: testo },
    analisi: {
      lastDetectedText: testo,
      entities: [persona({ review_status: "Confirmed" }), citta({ review_status: "Rejected" })],
      selectedEntityId: "citta_0",
    },
  });
  const risposta = (entities: DetectedEntity[]) => ({
    entities,
    ner_ran: true,
    ner_error: null,
    ner_model: "m",
    ner_license: "MIT",
    dictionaries_used: [],
    coverage: copertura,
  });
  const nuove = [persona({ id: "p2" }), citta({ id: "c2" }), trovata("levodopa", "Matricola", 60, 68)];

  type CasoRilevamento = {
    nome: string;
    testo: string;
    mantieniRevisione?: boolean;
    stati: string[];
    // The selection afterwards, where the rule decides it.
    selezione?: string | null;
  };
  const casi: CasoRilevamento[] = [
    {
      nome: "on the text detected last keeps the review and follows the selection",
      testo,
      mantieniRevisione: true,
      stati: ["Confirmed", "Rejected", "Pending"],
      selezione: "c2",
    },
    {
      nome: "on a changed text starts afresh",
      testo: `${testo} Di nuovo.`,
      mantieniRevisione: true,
      stati: ["Pending", "Pending", "Pending"],
    },
    {
      nome: "asked for afresh starts afresh on the same text",
      testo,
      stati: ["Pending", "Pending", "Pending"],
    },
  ];
  it.each(casi)("$nome", ({ testo: inviato, mantieniRevisione, stati, selezione }) => {
    const dopo = riduttore(rivisto, {
      tipo: "rilevamentoRiuscito",
      testo: inviato,
      risposta: risposta(nuove),
      mantieniRevisione,
    });
    expect(dopo.analisi.entities.map((e) => [e.id, e.review_status])).toEqual(nuove.map((e, i) => [e.id, stati[i]]));
    if (selezione !== undefined) expect(dopo.analisi.selectedEntityId).toBe(selezione);
    expect(dopo.analisi.lastDetectedText).toBe(inviato);
  });

  it("drops the selection of a finding no longer found", () => {
    const dopo = riduttore(rivisto, {
      tipo: "rilevamentoRiuscito",
      testo,
      risposta: risposta([persona({ id: "p2" })]),
      mantieniRevisione: true,
    });
    expect(dopo.analisi.selectedEntityId).toBeNull();
  });
});
