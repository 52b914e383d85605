import { useStatoWorkspace, useWorkspace } from "../contesto";
import { BarraScansione } from "./BarraScansione";
import { contaNonIgnorate } from "./scansionati";

// The scan bar below both panels on the workspace's state: the findings counted and the final
// check in short.
export function BarraScansioneCollegata() {
  const { invia } = useWorkspace();
  const entityCount = useStatoWorkspace((s) => contaNonIgnorate(s.analisi.entities));
  const leakScanResult = useStatoWorkspace((s) => s.controllo.leakScanResult);
  return (
    <BarraScansione
      entityCount={entityCount}
      leakScanResult={leakScanResult}
      onApri={() => invia({ tipo: "cassettoElementi", aperto: true })}
    />
  );
}
