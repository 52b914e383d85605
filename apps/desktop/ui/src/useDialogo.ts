// The keyboard of a drawer or modal dialog: opening it moves the focus inside, Tab and Shift+Tab
// go round its controls without leaving it, Escape closes the one on top, and closing it gives the
// focus back to what had it before (the button that opened it).
import { useEffect, useRef, type RefObject } from "react";

const FOCALIZZABILI =
  'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"]), [contenteditable="true"], [contenteditable="plaintext-only"]';

// The dialogs open now, the last opened last: only that one answers the keys.
const aperti: object[] = [];

function controlli(pannello: HTMLElement): HTMLElement[] {
  return [...pannello.querySelectorAll<HTMLElement>(FOCALIZZABILI)].filter((e) => e.closest("[hidden]") === null);
}

export type OpzioniDialogo = {
  // The control the focus goes to on opening, when the panel has it; else the first control.
  primo?: string;
  // A modal over the whole window: the page's root is inert while it is open. The opener is read
  // before, and focused again after, so that the inert root neither loses nor refuses it.
  inerte?: boolean;
};

export function useDialogo(
  pannello: RefObject<HTMLElement | null>,
  aperto: boolean,
  onChiudi: (() => void) | undefined,
  opzioni: OpzioniDialogo = {},
): void {
  // The latest close, for the listener attached once per opening.
  const chiudi = useRef(onChiudi);
  chiudi.current = onChiudi;
  const { primo, inerte = false } = opzioni;
  useEffect(() => {
    if (!aperto) return;
    const io = {};
    aperti.push(io);
    const prima = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const radice = inerte ? document.getElementById("root") : null;
    if (radice !== null) radice.inert = true;
    const p = pannello.current;
    if (p !== null) {
      const scelto = (primo !== undefined ? p.querySelector<HTMLElement>(primo) : null) ?? controlli(p)[0] ?? p;
      if (scelto === p && !p.hasAttribute("tabindex")) p.tabIndex = -1;
      scelto.focus({ preventScroll: true });
    }
    const tasto = (evento: KeyboardEvent) => {
      if (aperti[aperti.length - 1] !== io || evento.defaultPrevented) return;
      const q = pannello.current;
      if (evento.key === "Escape" && chiudi.current !== undefined) {
        evento.preventDefault();
        chiudi.current();
        return;
      }
      if (evento.key !== "Tab" || q === null) return;
      const elenco = controlli(q);
      if (elenco.length === 0) {
        evento.preventDefault();
        return;
      }
      const attivo = document.activeElement;
      const dentro = attivo instanceof Node && q.contains(attivo);
      const primoControllo = elenco[0]!;
      const ultimo = elenco[elenco.length - 1]!;
      if (evento.shiftKey && (!dentro || attivo === primoControllo || attivo === q)) {
        evento.preventDefault();
        ultimo.focus();
      } else if (!evento.shiftKey && (!dentro || attivo === ultimo)) {
        evento.preventDefault();
        primoControllo.focus();
      }
    };
    document.addEventListener("keydown", tasto);
    return () => {
      document.removeEventListener("keydown", tasto);
      const i = aperti.indexOf(io);
      if (i >= 0) aperti.splice(i, 1);
      if (radice !== null) radice.inert = false;
      // Back to the opener, unless the focus already went somewhere else outside the dialog.
      const ora = document.activeElement;
      const perso = ora === null || ora === document.body || (p !== null && p.contains(ora)) || !ora.isConnected;
      if (prima !== null && prima.isConnected && perso) prima.focus({ preventScroll: true });
    };
  }, [aperto, pannello, primo, inerte]);
}
