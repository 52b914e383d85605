// What the restore drawer shows of an answer: the banner that follows from the command's status,
// and the file its export proposes.
import type { Catalogo } from "../i18n/it";

export type RestoreResponse = {
  status: string;
  restored_text: string | null;
  placeholders_in_mapping: number;
  placeholders_restored: number;
  missing_placeholders: string[];
  altered_placeholders: string[];
};

// A failed call is reported in Italian whatever the interface's language.
export const ERRORE_RIPRISTINO = "Errore imprevisto durante il ripristino.";
// An export failure that carries no text of its own.
export const ERRORE_SALVATAGGIO_FILE = "Non sono riuscito a salvare il file.";

export type TipoBanner = "errore" | "avviso" | "successo" | "info";

export type Banner = { tipo: TipoBanner; titolo: string; testo: string };

// The statuses other than "ok": the kind of banner and its one text, heading and body alike.
const STATI_NON_OK: Record<string, { tipo: TipoBanner; chiave: keyof Catalogo["restore"] }> = {
  session_not_found: { tipo: "errore", chiave: "sessionNotFound" },
  session_expired: { tipo: "errore", chiave: "sessionExpired" },
  decryption_error: { tipo: "errore", chiave: "decryptionError" },
  local_key_unavailable: { tipo: "avviso", chiave: "localKeyUnavailable" },
  mapping_corrupt: { tipo: "errore", chiave: "mappingCorrupt" },
};

export function bannerDi(errore: string | null, esito: RestoreResponse | null, t: Catalogo): Banner | null {
  if (errore !== null) return { tipo: "errore", titolo: t.restore.errorTitle, testo: errore };
  if (esito === null) return null;
  const nonOk = Object.hasOwn(STATI_NON_OK, esito.status) ? STATI_NON_OK[esito.status] : undefined;
  if (nonOk) {
    const testo = t.restore[nonOk.chiave] as string;
    return { tipo: nonOk.tipo, titolo: testo, testo };
  }
  if (esito.status !== "ok") return null;
  if (esito.placeholders_restored === esito.placeholders_in_mapping)
    return { tipo: "successo", titolo: t.restore.completeTitle, testo: t.restore.completeMessage };
  return {
    tipo: esito.altered_placeholders.length > 0 ? "avviso" : "info",
    titolo: t.restore.partialTitle,
    testo: t.restore.partialMessage,
  };
}

export const NOME_RISULTATO = "risposta-ripristinata.docx";
