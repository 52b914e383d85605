import { useT } from "../../i18n/I18nProvider";
import { IconaFreccia, IconaScudo, IconaScudoAvviso, IconaScudoSpunta } from "../../icone";
import { rigaDettaglio, situazioneBarra, type RiassuntoControllo, type SituazioneBarra } from "./scansionati";
import "./coda.css";

type Props = { entityCount: number; leakScanResult: RiassuntoControllo | null; onApri: () => void };

const TITOLI = {
  rilevatiNonControllati: "detectedNotChecked",
  bloccata: "blocked",
  daVerificare: "toVerify",
  completata: "completed",
  nessuna: "noScan",
} as const satisfies Record<SituazioneBarra, string>;

function IconaSituazione({ situazione }: { situazione: SituazioneBarra }) {
  if (situazione === "bloccata" || situazione === "daVerificare") return <IconaScudoAvviso />;
  if (situazione === "completata") return <IconaScudoSpunta />;
  return <IconaScudo />;
}

// One line under the workspace: how many findings count and what the last final check said.
export function BarraScansione({ entityCount, leakScanResult, onApri }: Props) {
  const t = useT();
  const situazione = situazioneBarra(entityCount, leakScanResult);
  return (
    <div className="scan-bar">
      <span className={`scan-bar-titolo situazione-${situazione}`}>
        <IconaSituazione situazione={situazione} />
        {t.scanBar[TITOLI[situazione]]}
      </span>
      <span className="scan-bar-dettaglio">{rigaDettaglio(entityCount, leakScanResult, t.scanBar)}</span>
      <button type="button" disabled={entityCount === 0 && !leakScanResult} onClick={onApri}>
        {t.scanBar.viewDetails}
        <IconaFreccia />
      </button>
    </div>
  );
}
