export type Valori = Partial<Record<"n" | "elenco" | "fatti" | "totale" | "estensione", string | number>>;

// Replaces the first occurrence of each placeholder given, a number in its plain decimal form.
export function riempi(testo: string, valori: Valori): string {
  let risultato = testo;
  for (const [nome, valore] of Object.entries(valori)) {
    if (valore === undefined) continue;
    risultato = risultato.replace(`{${nome}}`, () => String(valore));
  }
  return risultato;
}
