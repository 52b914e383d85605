import type { SyntheticEvent } from "react";

import { useT } from "../i18n/I18nProvider";
import { useStatoWorkspace, useWorkspace } from "./contesto";

// The text editor: a plain text area; the selection goes to `selectionText` as it is.
export function Editor() {
  const t = useT();
  const { invia, azioni } = useWorkspace();
  const originalText = useStatoWorkspace((s) => s.documento.originalText);
  const seleziona = (evento: SyntheticEvent<HTMLTextAreaElement>) => {
    const area = evento.currentTarget;
    invia({ tipo: "selezione", testo: area.value.slice(area.selectionStart, area.selectionEnd) });
  };
  return (
    <textarea
      className="editor-originale"
      aria-label={t.workspace.originalTitle}
      placeholder={t.workspace.inputPlaceholder}
      value={originalText}
      spellCheck={false}
      onChange={(evento) => azioni.modificaTesto(evento.target.value)}
      onSelect={seleziona}
    />
  );
}
