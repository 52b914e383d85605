import { memo } from "react";

import { gruppoColore } from "./classificatore";
import { inPezzi, stessiSegmentiProtetti, type Pezzo } from "./pezzi";
import { segmentiProtetti, type RilievoControllo, type SegmentoProtetto } from "./segmenti";
import { useAFette, usePezzi } from "./useAFette";
import { useCatturaSelezione } from "./VistaEvidenziata";
import "./evidenze.css";

type Props = {
  etichetta: string;
  protectedText: string;
  findings: readonly RilievoControllo[];
  onSelezione: (testo: string) => void;
};

function segmenti(pezzo: Pezzo<SegmentoProtetto>) {
  return pezzo.segmenti.map((s, i) => {
    switch (s.tipo) {
      case "segnaposto":
        return (
          <span key={i} className={`placeholder-chip gruppo-${gruppoColore(s.interno)}`}>
            {s.testo}
          </span>
        );
      case "rischio":
        return (
          <mark key={i} className="carattere-a-rischio">
            {s.testo}
          </mark>
        );
      default:
        return <span key={i}>{s.testo}</span>;
    }
  });
}

const PezzoProtetto = memo(function PezzoProtetto({ pezzo }: { pezzo: Pezzo<SegmentoProtetto> }) {
  return (
    <div className="pezzo-vista" style={{ containIntrinsicSize: `auto ${pezzo.righe * 1.7}em` }}>
      {segmenti(pezzo)}
    </div>
  );
});

// The protected text, read-only: placeholders as chips, characters the final check still
// found in clear marked in the danger colours. Without a protected text it stays empty. A long
// text is drawn in pieces (pezzi.ts): the view is busy until the last is drawn.
export function VistaProtetta({ etichetta, protectedText, findings, onSelezione }: Props) {
  const selezione = useCatturaSelezione<HTMLDivElement>(onSelezione);
  const tutti = usePezzi([protectedText, findings], protectedText.length, () =>
    protectedText === "" ? [] : inPezzi(segmentiProtetti(protectedText, findings), (s) => s.testo),
  );
  const { pezzi, completa } = useAFette(tutti, stessiSegmentiProtetti, selezione.ref);
  return (
    <div
      className="vista-protetta"
      role="textbox"
      aria-readonly="true"
      aria-multiline="true"
      aria-label={etichetta}
      aria-busy={completa ? undefined : true}
      {...selezione}
    >
      {tutti !== null && tutti.length === 1
        ? segmenti(pezzi[0])
        : pezzi.map((p, i) => <PezzoProtetto key={i} pezzo={p} />)}
    </div>
  );
}
