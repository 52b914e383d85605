import { useRef } from "react";

import { useT } from "../../i18n/I18nProvider";
import { GRUPPI_COLORE, gruppoColore } from "./classificatore";
import { segmentiEvidenze, type EntitaDaEvidenziare } from "./segmenti";
import { testoSelezionato } from "./selezione";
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

// The original text, read-only, with every finding marked in the colour of its group.
export function VistaEvidenziata({ originalText, entities, selectedEntityId, onSelezione }: Props) {
  const selezione = useCatturaSelezione<HTMLDivElement>(onSelezione);
  if (entities.length === 0) return null;
  return (
    <div className="vista-evidenziata" {...selezione}>
      {segmentiEvidenze(originalText, entities).map((s, i) =>
        s.tipo === "testo" ? (
          <span key={i}>{s.testo}</span>
        ) : (
          <mark
            key={i}
            className={`highlight-entity gruppo-${gruppoColore(s.entita.category)}${
              s.entita.id === selectedEntityId ? " selezionata" : ""
            }`}
            data-entity-id={s.entita.id}
          >
            {s.entita.original_value}
          </mark>
        ),
      )}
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
