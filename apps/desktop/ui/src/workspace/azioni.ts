// What the workspace asks of the back end, each step applying its result to the state current
// when the answer arrives. Failures become the texts the user reads and one console line each.
import { ERRORE_IMPREVISTO, invoke, invokeInTesto } from "../bridge/invoke";
import { servizio } from "../bridge/shell";
import type { Catalogo } from "../i18n/it";
import { riempi } from "../i18n/riempi";
import { nomeDelFile } from "./coda/coda";
import { modalitaInviata, vuoto } from "./derivati";
import type { Azione, DocumentoRiaperto, StatoWorkspace } from "./stato";
import type { CoperturaScansione, DetectedEntity, ProtectResponse } from "./tipi";

export const PREFISSI = {
  caricamento: "Errore nel caricamento del documento:",
  rilevamento: "Errore nel rilevamento:",
  freschezza: "Verifica della freschezza fallita:",
  protezione: "Errore nella protezione:",
  controllo: "Errore nel controllo finale:",
  conferma: "Conferma di revisione non annotata nel registro:",
  vocabolario: "Errore nel caricamento del vocabolario:",
} as const;

export const DOCUMENTO_NON_APERTO = "Impossibile aprire il documento.";
export const TUTTE_IGNORATE = "Tutte le entità trovate sono state ignorate: non c'è niente da proteggere.";

export const FILTRO_DOCUMENTI = {
  name: "Documenti, messaggi e fogli di calcolo",
  extensions: [
    "txt", "docx", "pptx", "pdf", "eml", "csv", "tsv", "xlsx", "xlsm", "xlsb",
    "xls", "ods", "png", "jpg", "jpeg", "tif", "tiff", "bmp", "webp",
  ],
};

export type AzioniWorkspace = {
  // Paths picked or dropped: they join the queue and the first is loaded at once.
  riceviPercorsi(percorsi: readonly string[]): void;
  scegliFile(): Promise<void>;
  carica(percorso: string): Promise<void>;
  // `nuovo`: the change replaced the whole text.
  modificaTesto(testo: string, opzioni?: { nuovo?: boolean }): void;
  verificaFreschezza(testo: string, coverage: CoperturaScansione): Promise<void>;
  // The new findings as the workspace now holds them, or null when the detection failed or had
  // nothing to run on. With `mantieniRevisione` a detection of the text detected last keeps the
  // person's decisions; without it the findings start afresh.
  rileva(opzioni?: OpzioniRilevamento): Promise<DetectedEntity[] | null>;
  proteggi(): Promise<void>;
  confermaRevisione(): Promise<void>;
  // A stored document back in the workspace; its coverage, when it has one, is checked again.
  riapri(documento: DocumentoRiaperto): void;
};

export type OpzioniRilevamento = { mantieniRevisione?: boolean };

type Ambiente = {
  invia: (azione: Azione) => void;
  stato: () => StatoWorkspace;
  t: () => Catalogo;
};


export function creaAzioni({ invia, stato, t }: Ambiente): AzioniWorkspace {
  async function carica(percorso: string) {
    invia({ tipo: "caricamentoIniziato", percorso });
    try {
      const documento = await invoke("load_document", { path: percorso });
      invia({ tipo: "caricamentoRiuscito", percorso, documento });
    } catch (errore) {
      console.error(PREFISSI.caricamento, errore);
      const messaggio =
        typeof errore === "string" && errore !== "" && errore !== ERRORE_IMPREVISTO ? errore : DOCUMENTO_NON_APERTO;
      const riga = riempi(t().workspace.fileNotOpened, { nome: nomeDelFile(percorso), messaggio });
      invia({ tipo: "caricamentoFallito", percorso, messaggio, riga });
    }
  }

  function riceviPercorsi(percorsi: readonly string[]) {
    if (percorsi.length === 0) return;
    invia({ tipo: "percorsiArrivati", percorsi: [...percorsi] });
    void carica(percorsi[0]);
  }

  async function scegliFile() {
    let scelta: unknown;
    try {
      scelta = await servizio<unknown>("dialogOpen", { multiple: true, directory: false, filters: [FILTRO_DOCUMENTI] });
    } catch (errore) {
      console.error(PREFISSI.caricamento, errore);
      return;
    }
    if (typeof scelta === "string") riceviPercorsi([scelta]);
    else if (Array.isArray(scelta)) riceviPercorsi(scelta.filter((p): p is string => typeof p === "string"));
  }

  async function verificaFreschezza(testo: string, coverage: CoperturaScansione) {
    try {
      const fresca = await invoke("check_scan_freshness", { text: testo, coverage });
      invia({ tipo: "freschezza", coverage, fresca: fresca === true });
    } catch (errore) {
      console.error(PREFISSI.freschezza, errore);
      invia({ tipo: "freschezza", coverage, fresca: false });
    }
  }

  function modificaTesto(testo: string, { nuovo = false }: { nuovo?: boolean } = {}) {
    invia({ tipo: "testoModificato", testo, nuovo });
    const coverage = stato().analisi.coverage;
    if (coverage !== null) void verificaFreschezza(testo, coverage);
  }

  async function rileva({ mantieniRevisione = false }: OpzioniRilevamento = {}): Promise<DetectedEntity[] | null> {
    const testo = stato().documento.originalText;
    if (vuoto(testo)) return null;
    invia({ tipo: "rilevamentoIniziato" });
    try {
      const risposta = await invokeInTesto("detect_entities", { text: testo });
      invia({ tipo: "rilevamentoRiuscito", testo, risposta, mantieniRevisione });
      return stato().analisi.entities;
    } catch (errore) {
      console.error(PREFISSI.rilevamento, errore);
      invia({ tipo: "rilevamentoFallito", messaggio: t().workspace.detectError });
      return null;
    } finally {
      invia({ tipo: "rilevamentoFinito" });
    }
  }

  async function controllo(testoProtetto: string) {
    try {
      const summary = await invokeInTesto("scan_leak", { protectedText: testoProtetto });
      invia({ tipo: "controlloRiuscito", perTesto: testoProtetto, summary });
    } catch (errore) {
      console.error(PREFISSI.controllo, errore);
      invia({ tipo: "controlloFallito", perTesto: testoProtetto });
    }
  }

  async function proteggi() {
    if (vuoto(stato().documento.originalText)) return;
    invia({ tipo: "protezioneIniziata" });
    let daControllare: string | null = null;
    try {
      daControllare = await protezione();
    } finally {
      invia({ tipo: "protezioneFinita" });
    }
    if (daControllare !== null) await controllo(daControllare);
  }

  // The protection itself; the protected text the final check must then run on, or null.
  async function protezione(): Promise<string | null> {
    const prima = stato();
    const testo = prima.documento.originalText;
    let entita = prima.analisi.entities;
    if (prima.analisi.isScanStale || entita.length === 0 || prima.analisi.lastDetectedText !== testo) {
      // On the text detected last (a stale scan) the review made on it stands.
      const nuove = await rileva({ mantieniRevisione: true });
      if (nuove === null) return null;
      entita = nuove;
    }
    const daSostituire = entita.filter((e) => e.review_status !== "Rejected");
    if (daSostituire.length === 0) {
      const messaggio = entita.length === 0 ? t().workspace.nothingToProtect : TUTTE_IGNORATE;
      invia({ tipo: "nienteDaProteggere", messaggio });
      return null;
    }
    let risposta: ProtectResponse;
    try {
      risposta = await invokeInTesto("protect_text", {
        text: testo,
        entities: daSostituire,
        mode: modalitaInviata(prima.protezione.protectionMode),
      });
    } catch (errore) {
      console.error(PREFISSI.protezione, errore);
      invia({ tipo: "protezioneFallita", messaggio: t().workspace.protectError });
      return null;
    }
    invia({ tipo: "protezioneRiuscita", risposta });
    return risposta.protected_text !== "" ? risposta.protected_text : null;
  }

  async function confermaRevisione() {
    const testoProtetto = stato().protezione.protectedText;
    try {
      await invoke("conferma_revisione_argomenti", { protectedText: testoProtetto });
    } catch (errore) {
      console.error(PREFISSI.conferma, errore);
    }
    invia({ tipo: "revisioneConfermata", testo: testoProtetto });
  }

  function riapri(documento: DocumentoRiaperto) {
    invia({ tipo: "documentoRiaperto", documento });
    const coverage = stato().analisi.coverage;
    if (coverage !== null) void verificaFreschezza(documento.originalText, coverage);
  }

  return {
    riceviPercorsi,
    scegliFile,
    carica,
    modificaTesto,
    verificaFreschezza,
    rileva,
    proteggi,
    confermaRevisione,
    riapri,
  };
}
