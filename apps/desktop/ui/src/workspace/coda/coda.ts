// The file queue: one entry per picked or dropped path, in order of arrival. Every operation
// returns a new list.

export type StatoVoce = "in-attesa" | "in-analisi" | "analizzato" | "non-leggibile" | "aperto";

export type VoceCoda = {
  percorso: string;
  nome: string;
  stato: StatoVoce;
  quanti?: number;
  daOcr?: boolean;
  errore?: string;
};

// The last component of the path, split at "/" and "\"; the whole path when it is empty.
export function nomeDaPercorso(percorso: string): string {
  const ultimo = percorso.split(/[/\\]/).pop() ?? "";
  return ultimo === "" ? percorso : ultimo;
}

// Paths already listed, also earlier in the same batch, are left out.
export function aggiungiPercorsi(coda: readonly VoceCoda[], percorsi: readonly string[]): VoceCoda[] {
  const presenti = new Set(coda.map((v) => v.percorso));
  const nuova = [...coda];
  for (const percorso of percorsi) {
    if (presenti.has(percorso)) continue;
    presenti.add(percorso);
    nuova.push({ percorso, nome: nomeDaPercorso(percorso), stato: "in-attesa" });
  }
  return nuova;
}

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

// The entry opened in the workspace; the one open before is left as analysed.
export function segnaAperto(coda: readonly VoceCoda[], percorso: string): VoceCoda[] {
  return coda.map((v) => {
    if (v.percorso === percorso) return { ...v, stato: "aperto" };
    if (v.stato === "aperto") return { ...v, stato: "analizzato" };
    return v;
  });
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
      return voce.quanti === 0 ? t.nienteDati : t.datiTrovati.replace("{n}", String(voce.quanti));
  }
}
