import { useT } from "../i18n/I18nProvider";
import { useStatoWorkspace, useWorkspace } from "./contesto";
import { VistaProtetta } from "./evidenze/VistaProtetta";
import type { LeakFindingSummary } from "./tipi";

const NESSUN_RILIEVO: readonly LeakFindingSummary[] = [];

// The protected view: the protected text, read-only.
export function TestoProtetto() {
  const t = useT();
  const { invia } = useWorkspace();
  const protectedText = useStatoWorkspace((s) => s.protezione.protectedText);
  const leakScanResult = useStatoWorkspace((s) => s.controllo.leakScanResult);
  return (
    <VistaProtetta
      etichetta={t.workspace.protectedTitle}
      protectedText={protectedText}
      findings={leakScanResult?.findings ?? NESSUN_RILIEVO}
      onSelezione={(testo) => invia({ tipo: "selezione", testo })}
    />
  );
}
