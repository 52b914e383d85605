import { useT } from "../i18n/I18nProvider";
import { useWorkspace } from "./contesto";

// The protected view: the protected text, read-only.
export function TestoProtetto() {
  const t = useT();
  const { stato } = useWorkspace();
  return (
    <div className="vista-protetta" role="textbox" aria-readonly="true" aria-multiline="true" aria-label={t.workspace.protectedTitle}>
      {stato.protectedText}
    </div>
  );
}
