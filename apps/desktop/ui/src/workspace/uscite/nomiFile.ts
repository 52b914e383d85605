// The names the exits propose: the extension of a plain-text export, a file's base name, the
// default path and the filter of the save dialogs.
import type { FormatoEsportazione, OpzioniSalvataggio } from "../../salvaTesto";

export type FormatoAttestazione = "pdf" | "docx";

// "csv" or "tsv" for a loaded file of those kinds, "txt" for anything else.
export function estensioneTesto(fileName: string | null | undefined): "csv" | "tsv" | "txt" {
  const nome = (fileName ?? "").toLowerCase();
  if (nome.endsWith(".csv")) return "csv";
  if (nome.endsWith(".tsv")) return "tsv";
  return "txt";
}

// The name without its last extension: a final full stop followed by at least one character
// that is not a full stop; a name without such an ending is its own base name.
export function nomeBase(nome: string): string {
  return nome.replace(/\.[^.]+$/, "");
}

function opzioni(base: string, suffisso: string, estensione: string): OpzioniSalvataggio {
  return {
    defaultPath: `${base}${suffisso}${estensione}`,
    filters: [{ name: estensione.toUpperCase(), extensions: [estensione] }],
  };
}

export type PianoEsportazione = OpzioniSalvataggio & { title: string; format: FormatoEsportazione };

// `nuovoDocumento` and `documentoProtetto` are the catalogue's texts for a work without a file
// and for the title's suffix.
export function pianoEsportazione(
  formato: FormatoEsportazione,
  fileName: string | null | undefined,
  nuovoDocumento: string,
  documentoProtetto: string,
): PianoEsportazione {
  const base = fileName ? nomeBase(fileName) : nuovoDocumento;
  const estensione = formato === "testo" ? estensioneTesto(fileName) : formato;
  return { ...opzioni(base, "-protetto.", estensione), title: `${base} — ${documentoProtetto}`, format: formato };
}

export function opzioniAttestazione(formato: FormatoAttestazione, fileName: string): OpzioniSalvataggio {
  return opzioni(nomeBase(fileName), "-attestazione.", formato);
}
