// A long view in pieces: its segments cut, at line breaks only, into consecutive pieces of about
// `CARATTERI_PER_PEZZO` characters or `SEGMENTI_PER_PEZZO` segments, whichever comes first. A piece
// is one block of the view; since it ends just after a line break, the text wraps and breaks
// exactly as it does undivided. The first pieces are drawn at once, the others a slice per frame
// (useAFette), and a piece off screen is neither laid out nor painted (evidenze.css), so a view
// of megabytes never holds the page for long.
import type { SegmentoEvidenza, SegmentoProtetto } from "./segmenti";

export const CARATTERI_PER_PEZZO = 4000;
export const SEGMENTI_PER_PEZZO = 200;

export type Pezzo<S> = {
  segmenti: S[];
  // The lines the piece holds, for its size while off screen.
  righe: number;
};

type SegmentoDiTesto = { tipo: string; testo?: string };

// Plain runs ("testo") are the only segments cut; `testoDi` gives the text any segment shows.
// A plain run that fills the piece is cut after its first line break at or past the piece's
// size, and the rest of it goes on into the next piece (cut again when it fills that one).
export function inPezzi<S extends SegmentoDiTesto>(
  segmenti: readonly S[],
  testoDi: (s: S) => string,
  misura = { caratteri: CARATTERI_PER_PEZZO, segmenti: SEGMENTI_PER_PEZZO },
): Pezzo<S>[] {
  const pezzi: Pezzo<S>[] = [];
  let corrente: S[] = [];
  let lunghezza = 0;
  // The lines so far, each as about 100 characters of width; the last one still open.
  let righe = 0;
  let riga = 0;
  const aggiungi = (s: S, testo: string) => {
    corrente.push(s);
    lunghezza += testo.length;
    for (let da = 0; ; ) {
      const a = testo.indexOf("\n", da);
      if (a < 0) {
        riga += testo.length - da;
        return;
      }
      righe += Math.max(1, Math.ceil((riga + a - da) / 100));
      riga = 0;
      da = a + 1;
    }
  };
  const chiudi = () => {
    pezzi.push({ segmenti: corrente, righe: righe + Math.ceil(riga / 100) });
    corrente = [];
    lunghezza = 0;
    righe = 0;
    riga = 0;
  };
  for (const s of segmenti) {
    if (s.tipo !== "testo") {
      aggiungi(s, testoDi(s));
      continue;
    }
    let resto = s.testo!;
    for (;;) {
      // The characters the piece still takes; none once it holds its segments.
      const posto = corrente.length + 1 >= misura.segmenti ? 0 : misura.caratteri - lunghezza;
      const a = resto.length <= posto ? -1 : resto.indexOf("\n", Math.max(0, posto - 1));
      if (a < 0) {
        aggiungi(resto === s.testo ? s : { ...s, testo: resto }, resto);
        break;
      }
      const testa = resto.slice(0, a + 1);
      aggiungi(testa === s.testo ? s : { ...s, testo: testa }, testa);
      chiudi();
      resto = resto.slice(a + 1);
      if (resto === "") break;
    }
  }
  if (corrente.length > 0 || pezzi.length === 0) chiudi();
  return pezzi;
}

// Two pieces draw the same when their segments do, one by one.
export function stessiSegmentiEvidenza(a: Pezzo<SegmentoEvidenza>, b: Pezzo<SegmentoEvidenza>): boolean {
  if (a.segmenti.length !== b.segmenti.length) return false;
  for (let i = 0; i < a.segmenti.length; ++i) {
    const x = a.segmenti[i];
    const y = b.segmenti[i];
    if (x.tipo === "testo") {
      if (y.tipo !== "testo" || x.testo !== y.testo) return false;
    } else if (
      y.tipo !== "entita" ||
      x.entita.id !== y.entita.id ||
      x.entita.category !== y.entita.category ||
      x.entita.original_value !== y.entita.original_value
    ) {
      return false;
    }
  }
  return true;
}

export function stessiSegmentiProtetti(a: Pezzo<SegmentoProtetto>, b: Pezzo<SegmentoProtetto>): boolean {
  if (a.segmenti.length !== b.segmenti.length) return false;
  for (let i = 0; i < a.segmenti.length; ++i) {
    const x = a.segmenti[i];
    const y = b.segmenti[i];
    if (x.tipo !== y.tipo || x.testo !== y.testo) return false;
  }
  return true;
}
