import type { KeyboardEvent } from "react";

import { useT } from "../i18n/I18nProvider";
import type { Catalogo } from "../i18n/it";
import { stessiCampi } from "./deposito";
import { useStatoWorkspace, useWorkspace } from "./contesto";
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
  const { azioni } = useWorkspace();
  const { dragActive, isLoadingFile, loadedDocument } = useStatoWorkspace(
    (s) => ({
      dragActive: s.vista.dragActive,
      isLoadingFile: s.documento.isLoadingFile,
      loadedDocument: s.documento.loadedDocument,
    }),
    stessiCampi,
  );
  const classi = ["area-caricamento"];
  if (dragActive) classi.push("trascinamento-attivo");
  if (isLoadingFile) classi.push("in-caricamento");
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
      aria-busy={isLoadingFile}
      onClick={() => void azioni.scegliFile()}
      onKeyDown={tasto}
    >
      <p className="area-caricamento-principale">
        {isLoadingFile ? t.workspace.loadingFile : t.workspace.dropFile}
      </p>
      <p className="area-caricamento-dettaglio">
        {loadedDocument ? rigaDelFile(loadedDocument, t) : t.workspace.supportedFormats}
      </p>
    </div>
  );
}
