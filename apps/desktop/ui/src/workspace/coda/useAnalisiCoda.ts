import { useEffect, useRef } from "react";

import { invoke, invokeInTesto } from "../../bridge/invoke";
import { prossimaDaAnalizzare, type CampiVoce, type VoceCoda } from "./coda";

const NON_SI_APRE = "Non si è lasciato aprire.";

// Reads and analyses the waiting files one at a time, in list order, whenever the queue
// changes; only the entry's state, count and OCR flag are kept, never the findings. While a
// foreground load runs (`inPausa`) no new round starts: the file being opened is not read twice.
export function useAnalisiCoda(
  coda: readonly VoceCoda[],
  // Applies the fields to the entry of the path in the queue current when it is called.
  aggiornaVoce: (percorso: string, campi: CampiVoce) => void,
  inPausa = false,
): void {
  const occupato = useRef(false);
  useEffect(() => {
    if (occupato.current || inPausa) return;
    const voce = prossimaDaAnalizzare(coda);
    if (!voce) return;
    occupato.current = true;
    const percorso = voce.percorso;
    aggiornaVoce(percorso, { stato: "in-analisi" });
    void (async () => {
      let campi: CampiVoce;
      try {
        const documento = await invoke("load_document", { path: percorso });
        const rilevati = await invokeInTesto("detect_entities", { text: documento.text });
        campi = { stato: "analizzato", quanti: rilevati.entities.length, daOcr: documento.da_ocr === true };
      } catch (errore) {
        campi = { stato: "non-leggibile", errore: typeof errore === "string" ? errore : NON_SI_APRE };
      }
      // Free before the change, which starts the next round.
      occupato.current = false;
      aggiornaVoce(percorso, campi);
    })();
  }, [coda, aggiornaVoce, inPausa]);
}
