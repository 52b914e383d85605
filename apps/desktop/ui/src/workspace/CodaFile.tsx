import { useCallback } from "react";

import { PannelloCoda } from "./coda/PannelloCoda";
import type { CampiVoce } from "./coda/coda";
import { useAnalisiCoda } from "./coda/useAnalisiCoda";
import { useWorkspace } from "./contesto";

// The file queue: the files picked or dropped, the one open and those analysed in the background.
export function CodaFile() {
  const { stato, invia, azioni } = useWorkspace();
  const aggiornaVoce = useCallback(
    (percorso: string, campi: CampiVoce) => invia({ tipo: "voceAggiornata", percorso, campi }),
    [invia],
  );
  useAnalisiCoda(stato.coda, aggiornaVoce, stato.isLoadingFile);
  return (
    <PannelloCoda
      coda={stato.coda}
      onApri={(percorso) => void azioni.carica(percorso)}
      onTogli={(percorso) => invia({ tipo: "voceTolta", percorso })}
      onSvuota={() => invia({ tipo: "codaSvuotata" })}
    />
  );
}
