// The workspace's transient notice line. A new notice replaces the one shown; a notice's timer
// clears the line only while that notice is still the one shown, so a notice that replaced
// another keeps its own full time. There is one workspace, hence one counter.
let ultimo = 0;

export function mostraAvviso(imposta: (testo: string | null) => void, testo: string, durataMs: number): void {
  const questo = ++ultimo;
  imposta(testo);
  setTimeout(() => {
    if (ultimo === questo) imposta(null);
  }, durataMs);
}
