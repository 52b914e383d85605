// "Oscura selezione": the selected text becomes a term of the personal vocabulary and the
// detection runs again, so that the term is found from now on.
import { invoke, testoErrore } from "../../bridge/invoke";

export const DURATA_OSCURATO_MS = 4000;
// A value added from the scanned-items drawer has no chosen category.
export const CATEGORIA_SENZA_SCELTA = "Azienda";

export type ContestoOscura = {
  vocabulary: readonly string[];
  aggiungiAlVocabolario: (termine: string) => void;
  // The workspace's detection step; it sets its own messages.
  rileva: () => Promise<unknown>;
  impostaErrore: (messaggio: string | null) => void;
};

export async function imparaTermine(c: ContestoOscura, termine: string, categoria?: string): Promise<void> {
  if (!c.vocabulary.includes(termine)) {
    const voce = {
      termine,
      alias: [],
      categoria: categoria ?? CATEGORIA_SENZA_SCELTA,
      lingua: "it",
      priorita: 10,
      note: null,
      parola_intera: true,
      provenienza: "DaRevisione",
    };
    try {
      await invoke("add_vocabulary_term", { voce });
    } catch (errore) {
      console.error("Errore aggiungendo al vocabolario:", errore);
      c.impostaErrore(testoErrore(errore));
      return;
    }
    c.aggiungiAlVocabolario(termine);
  }
  await c.rileva();
}

// The button: the notice shows at once and runs out by itself, whatever follows.
export async function oscuraSelezione(
  c: ContestoOscura & {
    selectionText: string;
    obscureCategory: string;
    svuotaSelezione: () => void;
    mostraAvviso: (testo: string, durataMs: number) => void;
    prefisso: string;
  },
): Promise<void> {
  const termine = c.selectionText.trim();
  if (termine === "") return;
  c.svuotaSelezione();
  c.mostraAvviso(`${c.prefisso} "${termine}"`, DURATA_OSCURATO_MS);
  await imparaTermine(c, termine, c.obscureCategory);
}
