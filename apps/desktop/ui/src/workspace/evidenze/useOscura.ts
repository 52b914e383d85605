import { useT } from "../../i18n/I18nProvider";
import { useWorkspace } from "../contesto";
import { mostraAvviso } from "../uscite/avviso";
import { imparaTermine, oscuraSelezione, type ContestoOscura } from "./oscura";

// "Oscura selezione" and the drawer's "Aggiungi al vocabolario" on the workspace's state. Both
// read the state when they run, so the hook subscribes its component to nothing.
export function useOscura() {
  const t = useT();
  const { leggi, invia, azioni } = useWorkspace();
  const contesto = (): ContestoOscura => ({
    vocabulary: leggi().elenchi.vocabulary,
    aggiungiAlVocabolario: (termine) => invia({ tipo: "termineAggiunto", termine }),
    // The detection runs again to find the learned term: the review made so far stands.
    rileva: () => azioni.rileva({ mantieniRevisione: true }),
    impostaErrore: (messaggio) => invia({ tipo: "errore", messaggio }),
  });
  return {
    oscura: () =>
      oscuraSelezione({
        ...contesto(),
        selectionText: leggi().vista.selectionText,
        obscureCategory: leggi().vista.obscureCategory,
        svuotaSelezione: () => invia({ tipo: "selezione", testo: "" }),
        mostraAvviso: (testo, durataMs) => mostraAvviso((x) => invia({ tipo: "avviso", testo: x }), testo, durataMs),
        prefisso: t.workspace.obscuredAndLearnedPrefix,
      }),
    impara: (termine: string) => imparaTermine(contesto(), termine),
  };
}
