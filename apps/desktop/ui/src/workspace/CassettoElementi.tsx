import { CassettoScansionati } from "./coda/CassettoScansionati";
import { useWorkspace } from "./contesto";
import { useOscura } from "./evidenze/useOscura";

// The scanned-items drawer, an overlay over the workspace.
export function CassettoElementi() {
  const { stato, invia } = useWorkspace();
  const { impara } = useOscura();
  return (
    <CassettoScansionati
      aperto={stato.cassettoElementiAperto}
      onChiudi={() => invia({ tipo: "cassettoElementi", aperto: false })}
      entities={stato.entities}
      leakScanResult={stato.leakScanResult}
      selectedEntityId={stato.selectedEntityId}
      vocabulary={stato.vocabulary}
      onAggiorna={(id, campi) => invia({ tipo: "aggiornaEntita", id, campi })}
      onSeleziona={(id) => invia({ tipo: "selezionaEntita", id })}
      onAggiungiVocabolario={(valore) => void impara(valore)}
    />
  );
}
