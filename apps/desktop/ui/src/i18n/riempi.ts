export type Valori = Partial<Record<"n" | "elenco" | "fatti" | "totale" | "estensione" | "nome" | "messaggio", string | number>>;

const SEGNAPOSTO = /\{(n|elenco|fatti|totale|estensione|nome|messaggio)\}/g;

// Replaces the first occurrence of each placeholder given, a number in its plain decimal form. The
// text is read once, so a value that itself holds a placeholder is shown as it is.
export function riempi(testo: string, valori: Valori): string {
  const fatti = new Set<string>();
  return testo.replace(SEGNAPOSTO, (segnaposto, nome: keyof Valori) => {
    const valore = valori[nome];
    if (valore === undefined || fatti.has(nome)) return segnaposto;
    fatti.add(nome);
    return String(valore);
  });
}
