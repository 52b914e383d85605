// The file queue's further operations, beside those the workspace's loads use: each returns a
// new list.

import { riempi } from "../../i18n/riempi";
import type { VoceCoda } from "../coda";

export type { VoceCoda } from "../coda";

export function aggiornaVoce(
  coda: readonly VoceCoda[],
  percorso: string,
  campi: Partial<Omit<VoceCoda, "percorso" | "nome">>,
): VoceCoda[] {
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
