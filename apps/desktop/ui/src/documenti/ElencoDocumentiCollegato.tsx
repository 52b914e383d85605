// The document list inside the workspace: its handlers run on the workspace's state, and the
// storage status and the list are read once when the workspace is created.
import { useEffect, useMemo, useRef, useState } from "react";

import { useT } from "../i18n/I18nProvider";
import { useStatoWorkspace, useWorkspace } from "../workspace/contesto";
import { archivioIniziale, creaArchivio, type StatoArchivio } from "./archivio";
import { ElencoDocumenti } from "./ElencoDocumenti";

export function ElencoDocumentiCollegato() {
  const t = useT();
  const { leggi, invia, azioni } = useWorkspace();
  const { documentoSalvatoId, hasUnsavedChanges } = useStatoWorkspace((s) => s.salvataggio);
  const corrente = useRef<StatoArchivio>(archivioIniziale);
  const [archivio, impostaArchivio] = useState(archivioIniziale);
  // The latest catalogue, for answers that arrive after this render.
  const catalogo = useRef(t);
  catalogo.current = t;

  const gestori = useMemo(
    () =>
      creaArchivio({
        invia,
        stato: leggi,
        t: () => catalogo.current,
        archivio: () => corrente.current,
        cambiaArchivio: (cambia) => {
          corrente.current = cambia(corrente.current);
          impostaArchivio(corrente.current);
        },
        riapri: azioni.riapri,
      }),
    [invia, leggi, azioni],
  );

  const avviato = useRef(false);
  useEffect(() => {
    if (avviato.current) return;
    avviato.current = true;
    void gestori.avvia();
  }, [gestori]);

  return (
    <ElencoDocumenti
      documenti={archivio.documenti}
      apertoId={documentoSalvatoId}
      disponibile={archivio.status?.available === true}
      keySource={archivio.status?.key_source ?? ""}
      illeggibili={archivio.status?.warning ?? null}
      salvataggio={archivio.salvataggio}
      nonSalvate={hasUnsavedChanges}
      onApri={(id) => void gestori.apri(id)}
      onSalva={() => void gestori.salva()}
      onRinomina={(id, nome) => void gestori.rinomina(id, nome)}
      onElimina={(id) => void gestori.elimina(id)}
    />
  );
}
