// The file queue: paths join it in order of arrival, the file open in the workspace is "aperto",
// a file that could not be read is "non-leggibile". Each operation returns a new list.
import { riempi } from "../../i18n/riempi";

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

// The editor no longer holds the file that was open: its entry goes back to the analysed ones.
export function chiudiAperto(coda: readonly VoceCoda[]): VoceCoda[] {
  if (!coda.some((v) => v.stato === "aperto")) return coda as VoceCoda[];
  return coda.map((v) => (v.stato === "aperto" ? { ...v, stato: "analizzato" } : v));
}

export function segnaNonLeggibile(coda: readonly VoceCoda[], percorso: string, errore: string): VoceCoda[] {
  return coda.map((v) => (v.percorso === percorso ? { ...v, stato: "non-leggibile", errore } : v));
}

// ---- Beyond the workspace's loads: the background analysis and the queue's panel ----

// What the background analysis changes in an entry: never its path or name.
export type CampiVoce = Partial<Omit<VoceCoda, "percorso" | "nome">>;

export function aggiornaVoce(coda: readonly VoceCoda[], percorso: string, campi: CampiVoce): VoceCoda[] {
  return coda.map((v) => (v.percorso === percorso ? { ...v, ...campi } : v));
}

export function togliVoce(coda: readonly VoceCoda[], percorso: string): VoceCoda[] {
  return coda.filter((v) => v.percorso !== percorso);
}

// None while one is being analysed; else the first waiting entry.
export function prossimaDaAnalizzare(coda: readonly VoceCoda[]): VoceCoda | null {
  if (coda.some((v) => v.stato === "in-analisi")) return null;
  return coda.find((v) => v.stato === "in-attesa") ?? null;
}

export type RiepilogoCoda = { totale: number; daFare: number; analizzati: number; finita: boolean };

export function riepilogoCoda(coda: readonly VoceCoda[]): RiepilogoCoda {
  const daFare = coda.filter((v) => v.stato === "in-attesa" || v.stato === "in-analisi").length;
  const analizzati = coda.filter((v) => v.stato === "analizzato" || v.stato === "aperto").length;
  return { totale: coda.length, daFare, analizzati, finita: daFare === 0 };
}

export type TestiCoda = {
  inAttesa: string;
  inAnalisi: string;
  aperto: string;
  nonLeggibile: string;
  nienteDati: string;
  datiTrovati: string;
  analizzato: string;
};

// An entry opened before the background analysis reached it, and then left, is analysed
// without a count: it reads "analizzato".
export function testoStato(voce: VoceCoda, t: TestiCoda): string {
  switch (voce.stato) {
    case "in-attesa":
      return t.inAttesa;
    case "in-analisi":
      return t.inAnalisi;
    case "aperto":
      return t.aperto;
    case "non-leggibile":
      return t.nonLeggibile;
    case "analizzato":
      if (voce.quanti === undefined) return t.analizzato;
      return voce.quanti === 0 ? t.nienteDati : riempi(t.datiTrovati, { n: voce.quanti });
  }
}
