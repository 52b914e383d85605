import { useCallback, type SetStateAction } from "react";

import { PannelloCoda } from "./coda/PannelloCoda";
import { togliVoce, type VoceCoda } from "./coda/coda";
import { useAnalisiCoda } from "./coda/useAnalisiCoda";
import { useWorkspace } from "./contesto";

// The file queue: the files picked or dropped, the one open and those analysed in the background.
export function CodaFile() {
  const { stato, invia, azioni } = useWorkspace();
  const cambiaCoda = useCallback(
    (cambio: SetStateAction<VoceCoda[]>) =>
      invia({
        tipo: "applica",
        cambia: (s) => ({ ...s, coda: typeof cambio === "function" ? cambio(s.coda) : cambio }),
      }),
    [invia],
  );
  useAnalisiCoda(stato.coda, cambiaCoda, stato.isLoadingFile);
  return (
    <PannelloCoda
      coda={stato.coda}
      onApri={(percorso) => void azioni.carica(percorso)}
      onTogli={(percorso) => cambiaCoda((coda) => togliVoce(coda, percorso))}
      onSvuota={() => cambiaCoda([])}
    />
  );
}
