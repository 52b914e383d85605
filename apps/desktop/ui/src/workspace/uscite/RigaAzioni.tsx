// The action row that ends the first tab: copy, the export menu, the attestation menu and the
// button that opens the restore drawer.
import { useState } from "react";

import { useT } from "../../i18n/I18nProvider";
import { riempi } from "../../i18n/riempi";
import { attesta, copia, esporta, type DocumentoCaricato } from "./azioniUscite";
import { cancelloAperto, type IngressoCancello } from "./cancello";
import { IconaCopia, IconaFileSpuntato, IconaRuotaIndietro, IconaScarica } from "../../icone";
import type { DetectedEntity } from "../tipi";
import type { FormatoEsportazione } from "../../salvaTesto";
import { estensioneTesto, type FormatoAttestazione } from "./nomiFile";
import "./uscite.css";

export type PropsRigaAzioni = {
  protectedText: string;
  cancello: IngressoCancello;
  loadedDocument: DocumentoCaricato | null;
  entities: readonly DetectedEntity[];
  ocrConfirmationPending: boolean;
  sessionId: string | null;
  mappingCifrato: string | null;
  haRiassunto: boolean;
  impostaErrore: (messaggio: string | null) => void;
  mostraAvviso: (testo: string, durataMs: number) => void;
  onApriRipristino: () => void;
};

export function RigaAzioni(p: PropsRigaAzioni) {
  const t = useT();
  const [menuEsporta, setMenuEsporta] = useState(false);
  const [menuAttesta, setMenuAttesta] = useState(false);
  const contesto = {
    t,
    protectedText: p.protectedText,
    cancello: p.cancello,
    loadedDocument: p.loadedDocument,
    entities: p.entities,
    impostaErrore: p.impostaErrore,
    mostraAvviso: p.mostraAvviso,
  };
  const uscitaChiusa = p.protectedText === "" || !cancelloAperto(p.cancello);
  const estensione = estensioneTesto(p.loadedDocument?.file_name).toUpperCase();
  const sceltaEsporta = (formato: FormatoEsportazione) => {
    setMenuEsporta(false);
    void esporta(contesto, formato);
  };
  const sceltaAttesta = (formato: FormatoAttestazione) => {
    setMenuAttesta(false);
    void attesta({ ...contesto, ocrConfirmationPending: p.ocrConfirmationPending }, formato);
  };
  return (
    <div className={p.haRiassunto ? "riga-azioni" : "riga-azioni con-bordo"}>
      <button
        type="button"
        className="azione"
        title={t.workspace.copyProtected}
        aria-label={t.workspace.copyProtected}
        disabled={uscitaChiusa}
        onClick={() => void copia(contesto)}
      >
        <IconaCopia />
        {t.workspace.copyProtectedShort}
      </button>
      <div className="azione-menu">
        <button
          type="button"
          className="azione"
          aria-haspopup="menu"
          aria-expanded={menuEsporta}
          disabled={uscitaChiusa}
          onClick={() => setMenuEsporta((aperto) => !aperto)}
        >
          <IconaScarica />
          {t.workspace.export} ▼
        </button>
        {menuEsporta && (
          <div role="menu" className="menu-uscita">
            <button type="button" role="menuitem" onClick={() => sceltaEsporta("testo")}>
              {riempi(t.export.testo, { estensione })}
            </button>
            <button type="button" role="menuitem" onClick={() => sceltaEsporta("docx")}>
              {t.export.docx}
            </button>
            <button type="button" role="menuitem" onClick={() => sceltaEsporta("pdf")}>
              {t.export.pdf}
            </button>
          </div>
        )}
      </div>
      <div className="azione-menu">
        <button
          type="button"
          className="azione"
          title={t.attestazione.spiegazione}
          aria-haspopup="menu"
          aria-expanded={menuAttesta}
          disabled={p.entities.length === 0}
          onClick={() => setMenuAttesta((aperto) => !aperto)}
        >
          <IconaFileSpuntato />
          {t.attestazione.pulsante} ▼
        </button>
        {menuAttesta && (
          <div role="menu" className="menu-uscita">
            <button type="button" role="menuitem" onClick={() => sceltaAttesta("pdf")}>
              {t.export.pdf}
            </button>
            <button type="button" role="menuitem" onClick={() => sceltaAttesta("docx")}>
              {t.export.docx}
            </button>
          </div>
        )}
      </div>
      <button
        type="button"
        className="azione"
        title={t.workspace.restoreResponse}
        aria-label={t.workspace.restoreResponse}
        disabled={!p.sessionId && !p.mappingCifrato}
        onClick={p.onApriRipristino}
      >
        <IconaRuotaIndietro />
        {t.workspace.restoreResponseShort}
      </button>
    </div>
  );
}
