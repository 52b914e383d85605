// Saving a text as a file the person names: the save dialog, the format (chosen beforehand or
// read from the chosen name), the export command and its outcome. The exits, the restore drawer
// and the chat save through it; each tells the outcome in its own words.
import { invoke } from "./bridge/invoke";
import { servizio } from "./bridge/shell";

export type FormatoEsportazione = "testo" | "docx" | "pdf";

export type FiltroDialogo = { name: string; extensions: string[] };
export type OpzioniSalvataggio = { defaultPath: string; filters: FiltroDialogo[] };

// The text after the file name's last full stop decides: "pdf", "txt", anything else Word. Only
// "/" separates folders, as on Linux: a name may hold "\".
export function formatoDaPercorso(percorso: string): FormatoEsportazione {
  const nome = percorso.slice(percorso.lastIndexOf("/") + 1);
  const punto = nome.lastIndexOf(".");
  const estensione = punto < 0 ? "" : nome.slice(punto + 1).toLowerCase();
  if (estensione === "pdf") return "pdf";
  if (estensione === "txt") return "testo";
  return "docx";
}

// The dialog's filters where the chosen name decides the format.
export const FILTRI_DAL_NOME: FiltroDialogo[] = [
  { name: "Word", extensions: ["docx"] },
  { name: "PDF", extensions: ["pdf"] },
  { name: "Testo", extensions: ["txt"] },
];

export type Salvataggio = {
  testo: string;
  // The document's title inside the file.
  titolo: string;
  dialogo: OpzioniSalvataggio;
  // The format chosen before the dialog; without one, the chosen name's.
  formato?: FormatoEsportazione;
};

// `errore` is what the dialog or the export failed with: the command's Italian text, as the
// channel rejects with.
export type EsitoSalvataggio =
  | { esito: "salvato"; percorso: string; formato: FormatoEsportazione }
  | { esito: "annullato" }
  | { esito: "fallito"; errore: unknown };

// Never rejects. A dialog that gives no name (closed, or anything but a non-empty text) is a
// cancellation.
export async function salvaTestoComeFile(salvataggio: Salvataggio): Promise<EsitoSalvataggio> {
  try {
    const percorso = await servizio<string | null>("dialogSave", salvataggio.dialogo);
    if (typeof percorso !== "string" || percorso === "") return { esito: "annullato" };
    const formato = salvataggio.formato ?? formatoDaPercorso(percorso);
    await invoke("export_document", {
      text: salvataggio.testo,
      title: salvataggio.titolo,
      format: formato,
      path: percorso,
    });
    return { esito: "salvato", percorso, formato };
  } catch (errore) {
    return { esito: "fallito", errore };
  }
}
