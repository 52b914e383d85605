import { useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";

import type { Pezzo } from "./pezzi";

// A view of more characters than this is cut into pieces in a task of its own, after the render
// that brought it (the pieces drawn before stand meanwhile); a shorter one at once.
export const CARATTERI_SUBITO = 100_000;
// The segments of the first slice of a view, drawn with the render that brings its pieces.
export const SEGMENTI_SUBITO = 600;
// Each further slice is sized to take about this long to draw, as the slices before it took.
const MS_PER_FETTA = 30;
const SEGMENTI_PER_FETTA = { minimo: 150, iniziale: 800, massimo: 5000 };

const NESSUN_PEZZO: readonly never[] = [];

// The pieces `costruisci` makes of the view's input (`ingresso`, compared item by item): at once
// for an input up to `CARATTERI_SUBITO` characters (`caratteri`), otherwise in a task after the
// render, and null until they are made.
export function usePezzi<S>(
  ingresso: readonly unknown[],
  caratteri: number,
  costruisci: () => Pezzo<S>[],
): readonly Pezzo<S>[] | null {
  const subito = caratteri <= CARATTERI_SUBITO;
  const [fatti, imposta] = useState<{ ingresso: readonly unknown[]; pezzi: readonly Pezzo<S>[] } | null>(null);
  const aggiornati = fatti !== null && stessoIngresso(fatti.ingresso, ingresso);
  // The pieces of a short input: computed again only when the input changes.
  const ricordo = useRef<{ ingresso: readonly unknown[]; pezzi: readonly Pezzo<S>[] } | null>(null);
  if (subito && (ricordo.current === null || !stessoIngresso(ricordo.current.ingresso, ingresso))) {
    ricordo.current = { ingresso, pezzi: costruisci() };
  }
  const daFare = !subito && !aggiornati;
  const ultimo = useRef(costruisci);
  ultimo.current = costruisci;
  useEffect(() => {
    if (!daFare) return;
    const attesa = setTimeout(() => imposta({ ingresso, pezzi: ultimo.current() }), 0);
    return () => clearTimeout(attesa);
    // The input is compared item by item: the effect runs again only when it changed.
  }, [daFare, ...ingresso]);
  if (subito) return ricordo.current!.pezzi;
  return aggiornati ? fatti.pezzi : null;
}

function stessoIngresso(a: readonly unknown[], b: readonly unknown[]): boolean {
  return a.length === b.length && a.every((x, i) => x === b[i]);
}

// The end of the pieces from `da` on that hold at least `quanti` segments (all that are left, at most).
function oltre<S>(pezzi: readonly Pezzo<S>[], da: number, quanti: number): number {
  let fino = da;
  let presi = 0;
  while (fino < pezzi.length && presi < quanti) presi += pezzi[fino++].segmenti.length;
  return fino;
}

type Fette<S> = {
  origine: readonly Pezzo<S>[];
  // The new pieces, those equal to a piece drawn at their place replaced by it.
  pezzi: readonly Pezzo<S>[];
  // The new pieces drawn so far, from the first.
  mostrati: number;
  // What was drawn before the change, kept at the places the new pieces have not reached yet.
  prima: readonly Pezzo<S>[];
};

function disegnati<S>(f: Fette<S>): readonly Pezzo<S>[] {
  if (f.mostrati >= f.pezzi.length) return f.pezzi;
  if (f.prima.length <= f.mostrati) return f.pezzi.slice(0, f.mostrati);
  return [...f.pezzi.slice(0, f.mostrati), ...f.prima.slice(f.mostrati)];
}

// The pieces of a view to draw now. A piece equal to the one drawn at its place keeps that one's
// object, so it is not drawn again; from the first piece that changed on, the new ones replace
// the old a slice at a time, each in a task of its own (the first with the render that brings
// them), so the page answers between slices and the view keeps its length meanwhile. `null`
// (pieces not made yet) keeps what is drawn, busy.
export function useAFette<S>(
  nuovi: readonly Pezzo<S>[] | null,
  uguali: (a: Pezzo<S>, b: Pezzo<S>) => boolean,
  vista: RefObject<HTMLElement | null>,
): { pezzi: readonly Pezzo<S>[]; completa: boolean } {
  const [fette, imposta] = useState<Fette<S>>(() => ({
    origine: nuovi ?? NESSUN_PEZZO,
    pezzi: nuovi ?? NESSUN_PEZZO,
    mostrati: oltre(nuovi ?? NESSUN_PEZZO, 0, SEGMENTI_SUBITO),
    prima: [],
  }));
  let corrente = fette;
  if (nuovi !== null && fette.origine !== nuovi) {
    const visti = disegnati(fette);
    let diverso = nuovi.length;
    const pezzi = nuovi.map((p, i) => {
      const prima = visti[i];
      if (prima !== undefined && (prima === p || uguali(p, prima))) return prima;
      if (i < diverso) diverso = i;
      return p;
    });
    corrente = { origine: nuovi, pezzi, mostrati: oltre(pezzi, diverso, SEGMENTI_SUBITO), prima: visti };
    imposta(corrente);
  }

  // How many segments a slice takes, from how long the last one took to draw: its render and
  // the layout it asks, which is done here and measured with it.
  const misura = useRef({ segmenti: SEGMENTI_PER_FETTA.iniziale, inizio: 0, quanti: 0 });
  useLayoutEffect(() => {
    const m = misura.current;
    if (m.quanti === 0) return;
    void vista.current?.offsetHeight;
    const durata = Math.max(1, performance.now() - m.inizio);
    const stima = (m.quanti * MS_PER_FETTA) / durata;
    m.segmenti = Math.round(Math.min(SEGMENTI_PER_FETTA.massimo, Math.max(SEGMENTI_PER_FETTA.minimo, stima)));
    m.quanti = 0;
  }, [corrente]);

  useEffect(() => {
    if (corrente.mostrati >= corrente.pezzi.length) return;
    const attesa = setTimeout(() => {
      const m = misura.current;
      const mostrati = oltre(corrente.pezzi, corrente.mostrati, m.segmenti);
      m.quanti = 0;
      for (let i = corrente.mostrati; i < mostrati; ++i) m.quanti += corrente.pezzi[i].segmenti.length;
      m.inizio = performance.now();
      const dopo = { ...corrente, mostrati };
      imposta((f) => (f === corrente ? dopo : f));
    }, 0);
    return () => clearTimeout(attesa);
  }, [corrente]);

  const pezzi = useMemo(() => disegnati(corrente), [corrente]);
  return { pezzi, completa: nuovi !== null && corrente.mostrati >= corrente.pezzi.length };
}
