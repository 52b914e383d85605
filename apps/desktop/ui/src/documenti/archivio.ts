// The stored-document handlers of the workspace: the storage status at start, the list and its
// refreshes, save, open, rename and delete. Each applies its answer to the state current when the
// answer arrives; the store's own failure texts go to the console only, the user reads the
// catalogue's.
import { invoke } from "../bridge/invoke";
import { servizio } from "../bridge/shell";
import type { Catalogo } from "../i18n/it";
import { vuoto } from "../workspace/derivati";
import type { Azione, DocumentoRiaperto, StatoWorkspace } from "../workspace/stato";
import { costruisciRecord, lavoroDelWorkspace, leggiDocumento, type DocumentoAperto } from "./record";
import type { StorageStatus, StoredDocument } from "./tipiDocumenti";

export const PREFISSI_ARCHIVIO = {
  stato: "Errore nello stato dell'archivio locale:",
  elenco: "Errore nella lettura dell'elenco documenti:",
  salvataggio: "Errore nel salvataggio:",
  apertura: "Errore nell'apertura del documento salvato:",
  rinomina: "Errore nella rinomina:",
  eliminazione: "Errore nell'eliminazione:",
} as const;

export type StatoArchivio = {
  // null until `storage_status` has answered.
  status: StorageStatus | null;
  documenti: StoredDocument[];
  salvataggio: boolean;
  // The creation time of the stored document open in the workspace, beside its id; it counts only
  // while the workspace still names that id (a new file clears it there).
  aperto: DocumentoAperto;
};

export const archivioIniziale: StatoArchivio = { status: null, documenti: [], salvataggio: false, aperto: null };

type Ambiente = {
  invia: (azione: Azione) => void;
  stato: () => StatoWorkspace;
  t: () => Catalogo;
  archivio: () => StatoArchivio;
  cambiaArchivio: (cambia: (archivio: StatoArchivio) => StatoArchivio) => void;
  // The workspace's own reopening: the analysis reset, the stored fields, the freshness check.
  riapri: (documento: DocumentoRiaperto) => void;
  adesso?: () => Date;
};

export type AzioniArchivio = {
  avvia(): Promise<void>;
  aggiorna(): Promise<void>;
  salva(): Promise<void>;
  apri(id: string): Promise<void>;
  rinomina(id: string, nome: string): Promise<void>;
  elimina(id: string): Promise<void>;
};

export function creaArchivio(ambiente: Ambiente): AzioniArchivio {
  const { invia, stato, t, archivio, cambiaArchivio } = ambiente;
  const adesso = ambiente.adesso ?? (() => new Date());
  const errore = (messaggio: string) => invia({ tipo: "errore", messaggio });

  const apertoOra = (): DocumentoAperto => {
    const aperto = archivio().aperto;
    return aperto !== null && aperto.id === stato().salvataggio.documentoSalvatoId ? aperto : null;
  };

  async function aggiorna() {
    try {
      const documenti = await invoke("list_documents");
      if (Array.isArray(documenti)) cambiaArchivio((a) => ({ ...a, documenti }));
    } catch (e) {
      console.error(PREFISSI_ARCHIVIO.elenco, e);
    }
  }

  async function avvia() {
    let status: StorageStatus;
    try {
      status = await invoke("storage_status");
    } catch (e) {
      console.error(PREFISSI_ARCHIVIO.stato, e);
      cambiaArchivio((a) => ({ ...a, status: { available: false, key_source: "nessuna", error: String(e) } }));
      return;
    }
    cambiaArchivio((a) => ({ ...a, status }));
    if (status.available !== true) return;
    await aggiorna();
    // The first listing may have left out documents it could not read (the status names them), or
    // met a damaged file, which makes storage unavailable from then on.
    try {
      const dopo = await invoke("storage_status");
      cambiaArchivio((a) => ({ ...a, status: dopo }));
    } catch (e) {
      console.error(PREFISSI_ARCHIVIO.stato, e);
    }
  }

  async function salva() {
    if (archivio().status?.available !== true || vuoto(stato().documento.originalText)) return;
    cambiaArchivio((a) => ({ ...a, salvataggio: true }));
    const doc = costruisciRecord({
      lavoro: lavoroDelWorkspace(stato()),
      aperto: apertoOra(),
      elenco: archivio().documenti,
      nomeNuovo: t().workspace.newDocument,
      adesso: adesso(),
    });
    try {
      await invoke("save_document", { doc });
      cambiaArchivio((a) => ({ ...a, aperto: { id: doc.id, creatoIl: doc.creato_il } }));
      invia({ tipo: "documentoSalvato", id: doc.id });
      void aggiorna();
    } catch (e) {
      console.error(PREFISSI_ARCHIVIO.salvataggio, e);
      errore(t().documents.saveError);
    } finally {
      cambiaArchivio((a) => ({ ...a, salvataggio: false }));
    }
  }

  // Nothing of the workspace changes before the record was read whole: a record applied halfway
  // would carry the stored id without its mapping, and the next save would overwrite the stored
  // encrypted mapping with none.
  async function apri(id: string) {
    let letto: ReturnType<typeof leggiDocumento>;
    try {
      letto = leggiDocumento(await invoke("open_stored_document", { id }));
    } catch (e) {
      letto = { ok: false, motivo: String(e) };
    }
    if (!letto.ok) {
      console.error(PREFISSI_ARCHIVIO.apertura, letto.motivo);
      errore(t().documents.loadError);
      return;
    }
    const { creatoIl, ...doc } = letto.valore;
    cambiaArchivio((a) => ({ ...a, aperto: { id: doc.id, creatoIl } }));
    ambiente.riapri(doc);
  }

  async function rinomina(id: string, nome: string) {
    const pulito = nome.trim();
    if (pulito === "") return;
    try {
      await invoke("rename_stored_document", { id, name: pulito });
    } catch (e) {
      console.error(PREFISSI_ARCHIVIO.rinomina, e);
      errore(t().documents.saveError);
      return;
    }
    await aggiorna();
  }

  async function elimina(id: string) {
    let confermato: unknown = false;
    try {
      confermato = await servizio<boolean>("dialogConfirm", { title: t().documents.deleteConfirm, message: "" });
    } catch (e) {
      console.error(PREFISSI_ARCHIVIO.eliminazione, e);
    }
    if (confermato !== true) return;
    try {
      await invoke("delete_stored_document", { id });
    } catch (e) {
      console.error(PREFISSI_ARCHIVIO.eliminazione, e);
      errore(t().documents.saveError);
      return;
    }
    // The text stays in the workspace; saving it again makes a new stored document.
    cambiaArchivio((a) => (a.aperto?.id === id ? { ...a, aperto: null } : a));
    invia({ tipo: "documentoEliminato", id });
    await aggiorna();
  }

  return { avvia, aggiorna, salva, apri, rinomina, elimina };
}
