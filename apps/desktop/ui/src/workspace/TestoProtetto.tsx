import { useT } from "../i18n/I18nProvider";
import { useWorkspace } from "./contesto";
import { VistaProtetta } from "./evidenze/VistaProtetta";
import type { LeakFindingSummary } from "./tipi";

const NESSUN_RILIEVO: readonly LeakFindingSummary[] = [];

// The protected view: the protected text, read-only.
export function TestoProtetto() {
  const t = useT();
  const { stato, invia } = useWorkspace();
  return (
    <VistaProtetta
      etichetta={t.workspace.protectedTitle}
      protectedText={stato.protectedText}
      findings={stato.leakScanResult?.findings ?? NESSUN_RILIEVO}
      onSelezione={(testo) => invia({ tipo: "selezione", testo })}
    />
  );
}
