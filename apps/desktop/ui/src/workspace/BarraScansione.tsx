import { BarraScansione as Barra } from "./coda/BarraScansione";
import { contaNonIgnorate } from "./coda/scansionati";
import { useWorkspace } from "./contesto";

// The scan bar below both panels: the findings counted and the final check in short.
export function BarraScansione() {
  const { stato, invia } = useWorkspace();
  return (
    <Barra
      entityCount={contaNonIgnorate(stato.entities)}
      leakScanResult={stato.leakScanResult}
      onApri={() => invia({ tipo: "applica", cambia: (s) => ({ ...s, cassettoElementiAperto: true }) })}
    />
  );
}
