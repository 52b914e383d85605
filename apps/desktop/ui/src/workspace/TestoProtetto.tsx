import { useT } from "../i18n/I18nProvider";
import { useWorkspace } from "./contesto";
import { VistaProtetta } from "./evidenze/VistaProtetta";

// The protected view: the protected text, read-only.
export function TestoProtetto() {
  const t = useT();
  const { stato, invia } = useWorkspace();
  return (
    <VistaProtetta
      etichetta={t.workspace.protectedTitle}
      protectedText={stato.protectedText}
      findings={stato.leakScanResult?.findings ?? []}
      onSelezione={(testo) => invia({ tipo: "selezione", testo })}
    />
  );
}
