// The file queue as the workspace's loads touch it: paths join it in order of arrival, the file
// open in the workspace is "aperto", a file that could not be read is "non-leggibile".

export type StatoVoceCoda = "in-attesa" | "in-analisi" | "analizzato" | "non-leggibile" | "aperto";

export type VoceCoda = {
  percorso: string;
  nome: string;
  stato: StatoVoceCoda;
  quanti?: number;
  daOcr?: boolean;
  errore?: string;
};

// The last component of a path, split at "/" and "\"; the whole path when that is empty.
export function nomeDelFile(percorso: string): string {
  const ultimo = percorso.split(/[/\\]/).pop() ?? "";
  return ultimo === "" ? percorso : ultimo;
}

// Adds the paths not yet queued, waiting, in their order.
export function accoda(coda: readonly VoceCoda[], percorsi: readonly string[]): VoceCoda[] {
  const risultato = [...coda];
  for (const percorso of percorsi) {
    if (risultato.some((v) => v.percorso === percorso)) continue;
    risultato.push({ percorso, nome: nomeDelFile(percorso), stato: "in-attesa" });
  }
  return risultato;
}

// The path becomes the open file; the file open before is left as analysed.
export function segnaAperto(coda: readonly VoceCoda[], percorso: string): VoceCoda[] {
  return coda.map((v) => {
    if (v.percorso === percorso) return { ...v, stato: "aperto", errore: undefined };
    return v.stato === "aperto" ? { ...v, stato: "analizzato" } : v;
  });
}

export function segnaNonLeggibile(coda: readonly VoceCoda[], percorso: string, errore: string): VoceCoda[] {
  return coda.map((v) => (v.percorso === percorso ? { ...v, stato: "non-leggibile", errore } : v));
}
