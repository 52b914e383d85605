import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";

// Up to this many rows a table draws them all; a longer one draws only the rows in and around
// the part of its scroller in sight, with an empty row of the others' height above and below.
export const RIGHE_SEMPRE = 150;
// Rows drawn beyond each edge of the part in sight; the window moves by this many at a time.
const RIGHE_OLTRE = 10;
const PASSO = 10;
const ALTEZZA_INIZIALE = 40;

export type Finestra = {
  da: number;
  a: number;
  // The heights, in pixels, of the rows not drawn before and after the window.
  sopra: number;
  sotto: number;
};

// The rows of a table of `quante` to draw, inside `scorritore` (the element whose scrolling moves
// the rows); `corpo` goes on the table body, whose drawn rows give the height of a row.
export function useFinestra(scorritore: HTMLElement | null, corpo: HTMLElement | null, quante: number): Finestra {
  const [altezza, impostaAltezza] = useState(ALTEZZA_INIZIALE);
  const [inizio, impostaInizio] = useState(0);
  const [inVista, impostaInVista] = useState(20);
  const tutte = quante <= RIGHE_SEMPRE;

  const aggiorna = useCallback(() => {
    const s = scorritore;
    const c = corpo;
    if (!s || !c) return;
    const cima = c.getBoundingClientRect().top - s.getBoundingClientRect().top + s.scrollTop;
    const prima = Math.max(0, Math.floor((s.scrollTop - cima) / altezza));
    impostaInizio(Math.floor(prima / PASSO) * PASSO);
    impostaInVista(Math.ceil(s.clientHeight / altezza) + 1);
  }, [scorritore, corpo, altezza]);

  useEffect(() => {
    const s = scorritore;
    if (tutte || !s) return;
    aggiorna();
    s.addEventListener("scroll", aggiorna, { passive: true });
    window.addEventListener("resize", aggiorna);
    return () => {
      s.removeEventListener("scroll", aggiorna);
      window.removeEventListener("resize", aggiorna);
    };
  }, [tutte, scorritore, aggiorna]);

  // The height of a row, from those drawn.
  const misurata = useRef(false);
  useLayoutEffect(() => {
    const c = corpo;
    if (tutte || !c) return;
    const righe = c.querySelectorAll<HTMLElement>(":scope > tr:not([aria-hidden])");
    if (righe.length === 0) return;
    let somma = 0;
    for (const r of righe) somma += r.getBoundingClientRect().height;
    const media = somma / righe.length;
    if (media > 0 && (!misurata.current || Math.abs(media - altezza) > 0.5)) {
      misurata.current = true;
      impostaAltezza(media);
    }
  });

  if (tutte) return { da: 0, a: quante, sopra: 0, sotto: 0 };
  const da = Math.min(Math.max(0, inizio - RIGHE_OLTRE), Math.max(0, quante - inVista - RIGHE_OLTRE));
  const a = Math.min(quante, inizio + inVista + PASSO + RIGHE_OLTRE);
  return { da, a, sopra: da * altezza, sotto: (quante - a) * altezza };
}
