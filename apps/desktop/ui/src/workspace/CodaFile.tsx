import { useCallback } from "react";

import { PannelloCoda } from "./coda/PannelloCoda";
import type { CampiVoce } from "./coda/coda";
import { useAnalisiCoda } from "./coda/useAnalisiCoda";
import { useStatoWorkspace, useWorkspace } from "./contesto";

// The file queue: the files picked or dropped, the one open and those analysed in the background.
export function CodaFile() {
  const { invia, azioni } = useWorkspace();
  const coda = useStatoWorkspace((s) => s.coda.voci);
  const isLoadingFile = useStatoWorkspace((s) => s.documento.isLoadingFile);
  const aggiornaVoce = useCallback(
    (percorso: string, campi: CampiVoce) => invia({ tipo: "voceAggiornata", percorso, campi }),
    [invia],
  );
  useAnalisiCoda(coda, aggiornaVoce, isLoadingFile);
  return (
    <PannelloCoda
      coda={coda}
      onApri={(percorso) => void azioni.carica(percorso)}
      onTogli={(percorso) => invia({ tipo: "voceTolta", percorso })}
      onSvuota={() => invia({ tipo: "codaSvuotata" })}
    />
  );
}
