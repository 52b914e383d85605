import { useWorkspace } from "../contesto";
import { BarraScansione } from "./BarraScansione";
import { contaNonIgnorate } from "./scansionati";

// The scan bar below both panels on the workspace's state: the findings counted and the final
// check in short.
export function BarraScansioneCollegata() {
  const { stato, invia } = useWorkspace();
  return (
    <BarraScansione
      entityCount={contaNonIgnorate(stato.entities)}
      leakScanResult={stato.leakScanResult}
      onApri={() => invia({ tipo: "cassettoElementi", aperto: true })}
    />
  );
}
