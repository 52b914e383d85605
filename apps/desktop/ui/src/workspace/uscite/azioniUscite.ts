// What copy, export and attestation do: the gate's check, the save dialog, the command, the
// message or notice, and the console line of a failure.
import { invoke } from "../../bridge/invoke";
import { copiaNegliAppunti, servizio } from "../../bridge/shell";
import type { Catalogo } from "../../i18n/it";
import { salvaTestoComeFile, type FormatoEsportazione, type OpzioniSalvataggio } from "../../salvaTesto";
import type { DetectedEntity } from "../tipi";
import { cancelloAperto, motivoCancello, type IngressoCancello } from "./cancello";
import { opzioniAttestazione, pianoEsportazione, type FormatoAttestazione } from "./nomiFile";

export const DURATA_ESPORTAZIONE_MS = 4000;
export const DURATA_ATTESTAZIONE_MS = 5000;
const ERRORE_COPIA = "Errore durante la copia del testo protetto.";

export type DocumentoCaricato = { file_name: string; percorso: string; da_ocr: boolean };

export type ContestoUscite = {
  t: Catalogo;
  protectedText: string;
  cancello: IngressoCancello;
  loadedDocument: DocumentoCaricato | null;
  entities: readonly DetectedEntity[];
  impostaErrore: (messaggio: string | null) => void;
  mostraAvviso: (testo: string, durataMs: number) => void;
};

function salvaCome(opzioni: OpzioniSalvataggio): Promise<string | null> {
  return servizio<string | null>("dialogSave", opzioni);
}

export async function copia(c: ContestoUscite): Promise<void> {
  if (c.protectedText === "") return;
  if (!cancelloAperto(c.cancello)) {
    c.impostaErrore(motivoCancello(c.cancello, c.t));
    return;
  }
  try {
    await copiaNegliAppunti(c.protectedText);
    c.impostaErrore(null);
  } catch (errore) {
    console.error("Errore nella copia:", errore);
    c.impostaErrore(ERRORE_COPIA);
  }
}

export async function esporta(c: ContestoUscite, formato: FormatoEsportazione): Promise<void> {
  if (c.protectedText === "") {
    c.impostaErrore(c.t.export.nothingToExport);
    return;
  }
  if (!cancelloAperto(c.cancello)) {
    c.impostaErrore(motivoCancello(c.cancello, c.t));
    return;
  }
  const piano = pianoEsportazione(
    formato,
    c.loadedDocument?.file_name,
    c.t.workspace.newDocument,
    c.t.export.protectedDocument,
  );
  const salvataggio = await salvaTestoComeFile({
    testo: c.protectedText,
    titolo: piano.title,
    formato: piano.format,
    dialogo: { defaultPath: piano.defaultPath, filters: piano.filters },
  });
  if (salvataggio.esito === "annullato") return;
  if (salvataggio.esito === "fallito") {
    console.error("Errore durante l'esportazione:", salvataggio.errore);
    c.impostaErrore(c.t.export.error);
    return;
  }
  c.impostaErrore(null);
  c.mostraAvviso(c.t.export.done, DURATA_ESPORTAZIONE_MS);
}

// Needs neither a protected text nor an open gate; the record says whether a person confirmed
// the re-reading of a scan.
export async function attesta(
  c: ContestoUscite & { ocrConfirmationPending: boolean },
  formato: FormatoAttestazione,
): Promise<void> {
  const documento = c.loadedDocument;
  if (!documento || documento.percorso === "") {
    c.impostaErrore(c.t.attestazione.serveUnFile);
    return;
  }
  if (c.entities.length === 0) {
    c.impostaErrore(c.t.attestazione.nienteDaAttestare);
    return;
  }
  try {
    const percorso = await salvaCome(opzioniAttestazione(formato, documento.file_name));
    if (!percorso) return;
    const daOcr = documento.da_ocr === true;
    await invoke("crea_attestazione", {
      percorsoDocumento: documento.percorso,
      percorsoAttestazione: percorso,
      formato,
      daOcr,
      revisionato: daOcr && !c.ocrConfirmationPending,
      entities: c.entities,
    });
    c.impostaErrore(null);
    c.mostraAvviso(c.t.attestazione.fatta, DURATA_ATTESTAZIONE_MS);
  } catch (errore) {
    console.error("Errore nella creazione dell'attestazione:", errore);
    c.impostaErrore(typeof errore === "string" ? errore : c.t.attestazione.errore);
  }
}
