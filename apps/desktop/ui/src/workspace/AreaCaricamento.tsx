import type { KeyboardEvent } from "react";

import { useT } from "../i18n/I18nProvider";
import type { Catalogo } from "../i18n/it";
import { useWorkspace } from "./contesto";
import type { LoadDocumentResponse } from "./tipi";

// "lettera.pdf — 3 pagine (stimate)".
export function rigaDelFile(documento: LoadDocumentResponse, t: Catalogo): string {
  const parola = documento.pages === 1 ? t.workspace.pagesOne : t.workspace.pagesMany;
  const stima = documento.pages_estimated ? ` (${t.workspace.pagesEstimated})` : "";
  return `${documento.file_name} — ${documento.pages} ${parola}${stima}`;
}

// The upload area: a click, or Enter or Space with the focus, opens the open dialog; files
// dragged over the window light it up.
export function AreaCaricamento() {
  const t = useT();
  const { stato, azioni } = useWorkspace();
  const classi = ["area-caricamento"];
  if (stato.dragActive) classi.push("trascinamento-attivo");
  if (stato.isLoadingFile) classi.push("in-caricamento");
  const tasto = (evento: KeyboardEvent<HTMLDivElement>) => {
    if (evento.key !== "Enter" && evento.key !== " ") return;
    evento.preventDefault();
    void azioni.scegliFile();
  };
  return (
    <div
      className={classi.join(" ")}
      role="button"
      tabIndex={0}
      aria-busy={stato.isLoadingFile}
      onClick={() => void azioni.scegliFile()}
      onKeyDown={tasto}
    >
      <p className="area-caricamento-principale">
        {stato.isLoadingFile ? t.workspace.loadingFile : t.workspace.dropFile}
      </p>
      <p className="area-caricamento-dettaglio">
        {stato.loadedDocument ? rigaDelFile(stato.loadedDocument, t) : t.workspace.supportedFormats}
      </p>
    </div>
  );
}
