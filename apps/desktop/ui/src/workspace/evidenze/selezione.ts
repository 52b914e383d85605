import { contieneSegnaposto } from "./segmenti";

// The text of a selection that begins inside `vista`, trimmed; null when there is none to
// take (collapsed, elsewhere, blank, or holding a placeholder-like run).
export function testoSelezionato(vista: Element, selezione: Selection | null): string | null {
  if (!selezione || selezione.isCollapsed || selezione.rangeCount === 0) return null;
  const inizio = selezione.getRangeAt(0).startContainer;
  if (!vista.contains(inizio)) return null;
  const testo = selezione.toString().trim();
  if (testo === "" || contieneSegnaposto(testo)) return null;
  return testo;
}
