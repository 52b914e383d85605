// The rules the vocabulary screen applies to what the user types before anything is sent; the
// records it exchanges with the back end are the page's shared ones.

import type { NuovaVoce, VoceVocabolario } from "../workspace/tipi";

export type { NuovaVoce, VoceVocabolario } from "../workspace/tipi";

export type Candidato = { termine: string; occorrenze: number };

// The choices of the term form, value sent and fixed label.
export const CATEGORIE: readonly (readonly [string, string])[] = [
  ["Azienda", "Azienda / Ragione sociale"],
  ["NomeCompleto", "Nome di persona"],
  ["Cliente", "Cliente"],
  ["Fornitore", "Fornitore"],
  ["Ente", "Ente"],
  ["NumeroPratica", "Numero di pratica"],
  ["NumeroProcedimento", "Numero di procedimento"],
  ["Repertorio", "Repertorio"],
  ["Matricola", "Matricola"],
  ["Citta", "Città"],
  ["Indirizzo", "Indirizzo"],
  ["Email", "E-mail"],
  ["Telefono", "Telefono"],
  ["Iban", "IBAN"],
  ["CodiceFiscale", "Codice fiscale"],
  ["PartitaIva", "Partita IVA"],
];

export const LINGUE: readonly (readonly [string, string])[] = [
  ["it", "Italiano"],
  ["en", "Inglese"],
];

// The form's fields; `alias` is one line with the aliases separated by commas.
export type ValoriModulo = {
  termine: string;
  alias: string;
  categoria: string;
  lingua: string;
  priorita: number;
  note: string;
  parola_intera: boolean;
};

export const VALORI_INIZIALI: ValoriModulo = {
  termine: "",
  alias: "",
  categoria: "Azienda",
  lingua: "it",
  priorita: 10,
  note: "",
  parola_intera: true,
};

export function valoriDaVoce(voce: VoceVocabolario): ValoriModulo {
  return {
    termine: voce.termine,
    alias: voce.alias.join(", "),
    categoria: voce.categoria,
    lingua: voce.lingua,
    priorita: voce.priorita,
    note: voce.note ?? "",
    parola_intera: voce.parola_intera,
  };
}

// Cut at every comma, each piece trimmed, empty pieces dropped.
export function aliasDaTesto(testo: string): string[] {
  return testo
    .split(",")
    .map((pezzo) => pezzo.trim())
    .filter((pezzo) => pezzo !== "");
}

// What a number field holds: its number as typed, 0 when it holds no finite number.
export function numeroDaCampo(testo: string): number {
  if (testo.trim() === "") return 0;
  const numero = Number(testo);
  return Number.isFinite(numero) ? numero : 0;
}

// The term's fields as the form gives them; null when the term is blank.
export function campiDaModulo(valori: ValoriModulo, provenienza: string): NuovaVoce | null {
  const termine = valori.termine.trim();
  if (termine === "") return null;
  return {
    termine,
    alias: aliasDaTesto(valori.alias),
    categoria: valori.categoria,
    lingua: valori.lingua,
    priorita: valori.priorita,
    note: valori.note === "" ? null : valori.note,
    parola_intera: valori.parola_intera,
    provenienza,
  };
}

// A search text blank once trimmed lists everything; otherwise it is looked for, lower-cased as
// typed, in the term, its aliases and its note.
export function filtra(voci: VoceVocabolario[], ricerca: string): VoceVocabolario[] {
  if (ricerca.trim() === "") return voci;
  const cercato = ricerca.toLowerCase();
  return voci.filter(
    (voce) =>
      voce.termine.toLowerCase().includes(cercato) ||
      voce.alias.some((alias) => alias.toLowerCase().includes(cercato)) ||
      (voce.note != null && voce.note.toLowerCase().includes(cercato)),
  );
}

// A suggestion as it is added from the import panel.
export function voceImportata(termine: string): NuovaVoce {
  return {
    termine,
    alias: [],
    categoria: "Azienda",
    lingua: "it",
    priorita: 10,
    note: null,
    parola_intera: true,
    provenienza: "ImportTxt",
  };
}
