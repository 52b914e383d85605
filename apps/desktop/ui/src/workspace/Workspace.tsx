import "./workspace.css";

import { useEffect, useState } from "react";

import { PannelloChatCollegato } from "../chat/PannelloChatCollegato";
import { GuidaFlusso } from "../flusso/GuidaFlusso";
import { useT } from "../i18n/I18nProvider";
import { CassettoRipristinoCollegato } from "../ripristino/CassettoRipristinoCollegato";
import { IconaCaricamento } from "../icone";
import { AreaCaricamento } from "./AreaCaricamento";
import { BannerCopertura } from "./BannerCopertura";
import { BannerUscita } from "./BannerUscita";
import { BlocchiSorgente } from "./BlocchiSorgente";
import { BloccoRevisione } from "./BloccoRevisione";
import { CassettoElementi } from "./CassettoElementi";
import { BarraScansioneCollegata } from "./coda/BarraScansioneCollegata";
import { CodaFile } from "./CodaFile";
import { useStatoWorkspace, useWorkspace, WorkspaceProvider } from "./contesto";
import { criticalPending, vuoto } from "./derivati";
import { Editor } from "./Editor";
import { RigaRilevamento } from "./RigaRilevamento";
import { SlotDocumenti } from "./SlotDocumenti";
import type { StatoWorkspace } from "./stato";
import { TestoProtetto } from "./TestoProtetto";
import { RigaAzioniCollegata } from "./uscite/RigaAzioniCollegata";
import { VistaOriginale } from "./VistaOriginale";

function PannelloSinistro() {
  const t = useT();
  const errorMessage = useStatoWorkspace((s) => s.messaggi.errorMessage);
  return (
    <section className="pannello pannello-originale" aria-label={t.workspace.originalTitle}>
      <header className="pannello-intestazione">
        <h2>{t.workspace.originalTitle}</h2>
        <span className="badge-documento">{t.workspace.documentLoaded}</span>
        <p className="pannello-sottotitolo">
          {t.workspace.newDocument} · {t.workspace.editBelow}
        </p>
      </header>
      <AreaCaricamento />
      <Editor />
      <RigaRilevamento />
      <VistaOriginale />
      {errorMessage && (
        <div className="messaggio-errore" role="alert">
          {errorMessage}
        </div>
      )}
    </section>
  );
}

function SelettoreModalita() {
  const t = useT();
  const { invia } = useWorkspace();
  const protectionMode = useStatoWorkspace((s) => s.protezione.protectionMode);
  return (
    <fieldset className="selettore-modalita">
      <legend>{t.workspace.mode}</legend>
      {(
        [
          ["reversibile", t.workspace.modeReversible],
          ["irreversibile", t.workspace.modeIrreversible],
        ] as const
      ).map(([valore, etichetta]) => (
        <label key={valore} className={protectionMode === valore ? "scelta attiva" : "scelta"}>
          <input
            type="radio"
            name="modalita-protezione"
            value={valore}
            checked={protectionMode === valore}
            onChange={() => invia({ tipo: "modalita", modalita: valore })}
          />
          {etichetta}
        </label>
      ))}
    </fieldset>
  );
}

function SchedaTesto() {
  const t = useT();
  const { azioni } = useWorkspace();
  const critici = useStatoWorkspace((s) => criticalPending(s.analisi.entities));
  const senzaTesto = useStatoWorkspace((s) => vuoto(s.documento.originalText));
  const senzaEntita = useStatoWorkspace((s) => s.analisi.entities.length === 0);
  const protetto = useStatoWorkspace((s) => s.protezione.protectedText !== "");
  const proteggendo = useStatoWorkspace((s) => s.protezione.protezioniInCorso > 0);
  const disabilitato = senzaTesto || senzaEntita || critici;
  return (
    <>
      <button
        type="button"
        className="pulsante-primario pulsante-proteggi"
        disabled={disabilitato}
        onClick={() => void azioni.proteggi()}
      >
        {t.workspace.protectButton}
      </button>
      {proteggendo && (
        <p className="in-corso" role="status">
          <IconaCaricamento />
          {t.workspace.protecting}
        </p>
      )}
      <BannerCopertura />
      {critici && (
        <p className="avviso-critici" role="alert">
          {t.workspace.criticalPendingWarning}
        </p>
      )}
      <TestoProtetto />
      <BannerUscita />
      <CodaFile />
      <BlocchiSorgente />
      <BloccoRevisione />
      {protetto && (
        <>
          <GuidaFlusso />
          <RigaAzioniCollegata />
        </>
      )}
    </>
  );
}

function PannelloDestro() {
  const t = useT();
  const { invia } = useWorkspace();
  const activeTab = useStatoWorkspace((s) => s.vista.activeTab);
  const sessionId = useStatoWorkspace((s) => s.protezione.sessionId);
  const testiNuovi = useStatoWorkspace((s) => s.documento.testiNuovi);
  const schede = [
    { id: "testo", etichetta: "Testo protetto" },
    { id: "chat", etichetta: "Chat AI" },
  ] as const;
  return (
    <section className="pannello pannello-protetto" aria-label={t.workspace.protectedTitle}>
      <header className="pannello-intestazione">
        <h2>{t.workspace.protectedTitle}</h2>
        <SelettoreModalita />
      </header>
      <div className="schede" role="tablist" aria-label="Contenuto del pannello">
        {schede.map(({ id, etichetta }) => (
          <button
            key={id}
            type="button"
            role="tab"
            id={`scheda-${id}`}
            aria-controls={`pannello-${id}`}
            aria-selected={activeTab === id}
            tabIndex={activeTab === id ? 0 : -1}
            className={activeTab === id ? "scheda attiva" : "scheda"}
            onClick={() => invia({ tipo: "scheda", scheda: id })}
          >
            {etichetta}
          </button>
        ))}
      </div>
      <div role="tabpanel" id="pannello-testo" aria-labelledby="scheda-testo" hidden={activeTab !== "testo"}>
        <SchedaTesto />
      </div>
      <div role="tabpanel" id="pannello-chat" aria-labelledby="scheda-chat" hidden={activeTab !== "chat"}>
        <PannelloChatCollegato key={`${testiNuovi}/${sessionId ?? "nessuna"}`} />
      </div>
    </section>
  );
}

// The transient notice, in one fixed place at the bottom of the window: the action that caused it
// may sit anywhere in a long page, and the notice must be seen wherever the page has scrolled. It
// says what the last action did, so the next press of a key or a button takes it away; a drawer
// opened over the page covers it.
function Avviso() {
  const { invia } = useWorkspace();
  const notice = useStatoWorkspace((s) => s.messaggi.notice);
  useEffect(() => {
    if (!notice) return;
    const via = () => invia({ tipo: "avviso", testo: null });
    document.addEventListener("pointerdown", via, true);
    document.addEventListener("keydown", via, true);
    return () => {
      document.removeEventListener("pointerdown", via, true);
      document.removeEventListener("keydown", via, true);
    };
  }, [notice, invia]);
  if (!notice) return null;
  return (
    <p className="export-notice" role="status">
      {notice}
    </p>
  );
}

function Contenuto() {
  // The sidebar's slot is looked up once the workspace is shown: until then nothing is placed.
  const [slot, impostaSlot] = useState<HTMLElement | null | undefined>(undefined);
  useEffect(() => {
    impostaSlot(document.getElementById("sidebar-documenti"));
  }, []);
  return (
    <section className={slot === null ? "workspace workspace-con-elenco" : "workspace"}>
      <SlotDocumenti slot={slot} />
      <div className="workspace-pannelli">
        <PannelloSinistro />
        <PannelloDestro />
      </div>
      <BarraScansioneCollegata />
      <Avviso />
      <CassettoElementi />
      <CassettoRipristinoCollegato />
    </section>
  );
}

// The workspace: created once with the root view and only hidden while another view is shown.
export function Workspace({ iniziale }: { iniziale?: StatoWorkspace }) {
  return (
    <WorkspaceProvider iniziale={iniziale}>
      <Contenuto />
    </WorkspaceProvider>
  );
}
