import { CassettoScansionati } from "./coda/CassettoScansionati";
import { useStatoWorkspace, useWorkspace } from "./contesto";
import { useOscura } from "./evidenze/useOscura";

// The scanned-items drawer, an overlay over the workspace.
export function CassettoElementi() {
  const { invia } = useWorkspace();
  const aperto = useStatoWorkspace((s) => s.vista.cassettoElementiAperto);
  const entities = useStatoWorkspace((s) => s.analisi.entities);
  const selectedEntityId = useStatoWorkspace((s) => s.analisi.selectedEntityId);
  const leakScanResult = useStatoWorkspace((s) => s.controllo.leakScanResult);
  const vocabulary = useStatoWorkspace((s) => s.elenchi.vocabulary);
  const { impara } = useOscura();
  return (
    <CassettoScansionati
      aperto={aperto}
      onChiudi={() => invia({ tipo: "cassettoElementi", aperto: false })}
      entities={entities}
      leakScanResult={leakScanResult}
      selectedEntityId={selectedEntityId}
      vocabulary={vocabulary}
      onAggiorna={(id, campi) => invia({ tipo: "aggiornaEntita", id, campi })}
      onSeleziona={(id) => invia({ tipo: "selezionaEntita", id })}
      onAggiungiVocabolario={(valore) => void impara(valore)}
    />
  );
}
