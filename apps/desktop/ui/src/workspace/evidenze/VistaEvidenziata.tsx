import { memo, useMemo, useRef } from "react";

import { useT } from "../../i18n/I18nProvider";
import { GRUPPI_COLORE, gruppoColore } from "./classificatore";
import { inPezzi, stessiSegmentiEvidenza, type Pezzo } from "./pezzi";
import { segmentiEvidenze, type EntitaDaEvidenziare, type SegmentoEvidenza } from "./segmenti";
import { testoSelezionato } from "./selezione";
import { useAFette, usePezzi } from "./useAFette";
import "./evidenze.css";

type Props = {
  originalText: string;
  entities: readonly EntitaDaEvidenziare[];
  selectedEntityId: string | null;
  onSelezione: (testo: string) => void;
};

// Calls `onSelezione` with a selection made inside the element the returned props go on.
export function useCatturaSelezione<E extends HTMLElement>(onSelezione: (testo: string) => void) {
  const vista = useRef<E>(null);
  const cattura = () => {
    if (!vista.current) return;
    const testo = testoSelezionato(vista.current, window.getSelection());
    if (testo !== null) onSelezione(testo);
  };
  return { ref: vista, onMouseUp: cattura, onKeyUp: cattura };
}

const testoEvidenza = (s: SegmentoEvidenza) => (s.tipo === "testo" ? s.testo : s.entita.original_value);

function segmenti(pezzo: Pezzo<SegmentoEvidenza>, selezionata: string | null) {
  return pezzo.segmenti.map((s, i) =>
    s.tipo === "testo" ? (
      <span key={i}>{s.testo}</span>
    ) : (
      <mark
        key={i}
        className={`highlight-entity gruppo-${gruppoColore(s.entita.category)}${
          s.entita.id === selezionata ? " selezionata" : ""
        }`}
        data-entity-id={s.entita.id}
      >
        {s.entita.original_value}
      </mark>
    ),
  );
}

// One piece of a long view; `selezionata` is the selected finding when the piece holds it.
const PezzoEvidenziato = memo(function PezzoEvidenziato({
  pezzo,
  selezionata,
}: {
  pezzo: Pezzo<SegmentoEvidenza>;
  selezionata: string | null;
}) {
  return (
    <div className="pezzo-vista" style={{ containIntrinsicSize: `auto ${pezzo.righe * 1.7}em` }}>
      {segmenti(pezzo, selezionata)}
    </div>
  );
});

// The findings as the view last drew them while they mark the same places the same way: a
// review decision (its status) changes the list but not the view, which is then not cut again.
function useStessiMarchi(entities: readonly EntitaDaEvidenziare[]): readonly EntitaDaEvidenziare[] {
  const ultime = useRef(entities);
  const prima = ultime.current;
  const stesse =
    prima === entities ||
    (prima.length === entities.length &&
      prima.every((p, i) => {
        const e = entities[i];
        return (
          p.id === e.id &&
          p.start === e.start &&
          p.end === e.end &&
          p.category === e.category &&
          p.original_value === e.original_value
        );
      }));
  if (!stesse) ultime.current = entities;
  return ultime.current;
}

// The original text, read-only, with every finding marked in the colour of its group. A long
// text is drawn in pieces (pezzi.ts): the view is busy until the last is drawn.
export function VistaEvidenziata({ originalText, entities, selectedEntityId, onSelezione }: Props) {
  const selezione = useCatturaSelezione<HTMLDivElement>(onSelezione);
  const marcate = useStessiMarchi(entities);
  const tutti = usePezzi([originalText, marcate], originalText.length, () =>
    marcate.length === 0 ? [] : inPezzi(segmentiEvidenze(originalText, marcate), testoEvidenza),
  );
  const { pezzi, completa } = useAFette(tutti, stessiSegmentiEvidenza, selezione.ref);
  // Where the selected finding is, so that only its piece is drawn again when it changes.
  const pezzoSelezionato = useMemo(() => {
    if (selectedEntityId === null) return -1;
    return pezzi.findIndex((p) => p.segmenti.some((s) => s.tipo === "entita" && s.entita.id === selectedEntityId));
  }, [pezzi, selectedEntityId]);
  if (entities.length === 0) return null;
  if (tutti !== null && tutti.length === 1) {
    return (
      <div className="vista-evidenziata" {...selezione}>
        {segmenti(pezzi[0], selectedEntityId)}
      </div>
    );
  }
  return (
    <div className="vista-evidenziata" aria-busy={completa ? undefined : true} {...selezione}>
      {pezzi.map((p, i) => (
        <PezzoEvidenziato key={i} pezzo={p} selezionata={i === pezzoSelezionato ? selectedEntityId : null} />
      ))}
    </div>
  );
}

// The seven colour groups, each in its colour, shown with or without findings.
export function LegendaGruppi() {
  const t = useT();
  return (
    <div className="legenda-gruppi">
      {GRUPPI_COLORE.map((g) => (
        <span key={g} className={`voce-legenda gruppo-${g}`}>
          {t.categories[g]}
        </span>
      ))}
    </div>
  );
}
