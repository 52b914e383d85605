import type { ClipboardEvent, SyntheticEvent } from "react";
import { flushSync } from "react-dom";

import { useT } from "../i18n/I18nProvider";
import { useStatoWorkspace, useWorkspace } from "./contesto";

// A paste of this many characters or more goes into the text at once, not through the engine's
// editing, which grows much faster than the text (megabytes took it many seconds); the engine's own
// undo does not cover such a paste. A shorter one is the engine's, as typing is.
export const INCOLLA_IN_BLOCCO = 10_000;

// The text editor: a plain text area; the selection goes to `selectionText` as it is.
export function Editor() {
  const t = useT();
  const { invia, azioni } = useWorkspace();
  const originalText = useStatoWorkspace((s) => s.documento.originalText);
  const seleziona = (evento: SyntheticEvent<HTMLTextAreaElement>) => {
    const area = evento.currentTarget;
    invia({ tipo: "selezione", testo: area.value.slice(area.selectionStart, area.selectionEnd) });
  };
  // The pasted text replaces the selection, its line ends as the engine writes them, and the
  // caret goes after it.
  const incolla = (evento: ClipboardEvent<HTMLTextAreaElement>) => {
    const incollato = evento.clipboardData.getData("text/plain");
    if (incollato.length < INCOLLA_IN_BLOCCO) return;
    evento.preventDefault();
    const area = evento.currentTarget;
    const inserito = incollato.replace(/\r\n?/g, "\n");
    const da = area.selectionStart;
    const testo = area.value.slice(0, da) + inserito + area.value.slice(area.selectionEnd);
    flushSync(() => azioni.modificaTesto(testo));
    area.setSelectionRange(da + inserito.length, da + inserito.length);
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
      onPaste={incolla}
    />
  );
}
