import { useId, useState } from "react";

import { useT } from "../i18n/I18nProvider";
import { Modale } from "./Modale";
import { numeroDaCampo, type Candidato } from "./vocabolario";

type Props = {
  testo: string;
  onTesto: (testo: string) => void;
  massimo: number;
  onMassimo: (massimo: number) => void;
  suggerimenti: Candidato[];
  selezione: string[];
  onSpunta: (termine: string) => void;
  onAnalizza: () => void;
  onAggiungi: () => void;
  onAnnulla: () => void;
};

// Terms proposed from a pasted text; the user ticks the ones to add.
export function PannelloImporta(props: Props) {
  const t = useT();
  const id = useId();
  const [testoMassimo, setTestoMassimo] = useState(String(props.massimo));
  const vuoto = props.testo.trim() === "";
  return (
    <Modale titolo={t.vocabulary.import} onChiudi={props.onAnnulla}>
      <div className="vocabolario-importa">
        <label htmlFor={`${id}-testo`}>{t.vocabulary.importPaste}</label>
        <textarea
          id={`${id}-testo`}
          rows={6}
          placeholder={t.vocabulary.importPaste}
          value={props.testo}
          onChange={(e) => props.onTesto(e.target.value)}
        />
        <div className="vocabolario-importa-riga">
          <input
            type="number"
            min={1}
            max={500}
            value={testoMassimo}
            onChange={(e) => {
              setTestoMassimo(e.target.value);
              props.onMassimo(numeroDaCampo(e.target.value));
            }}
          />
          <button type="button" className="pulsante-secondario" disabled={vuoto} onClick={props.onAnalizza}>
            {t.vocabulary.importAnalyse}
          </button>
        </div>
        {props.suggerimenti.length > 0 ? (
          <div className="vocabolario-suggerimenti">
            <h3>{t.vocabulary.importSelected}</h3>
            <ul>
              {props.suggerimenti.map((candidato) => (
                <li key={candidato.termine}>
                  <label>
                    <input
                      type="checkbox"
                      checked={props.selezione.includes(candidato.termine)}
                      onChange={() => props.onSpunta(candidato.termine)}
                    />
                    <span>{candidato.termine}</span>
                    <small>{`(${candidato.occorrenze})`}</small>
                  </label>
                </li>
              ))}
            </ul>
            <p>{`${props.selezione.length} ${t.vocabulary.importSelected}`}</p>
            <button
              type="button"
              className="pulsante-primario"
              disabled={props.selezione.length === 0}
              onClick={props.onAggiungi}
            >
              {t.vocabulary.importAdd}
            </button>
          </div>
        ) : (
          !vuoto && <p className="vocabolario-nessun-candidato">{t.vocabulary.importNone}</p>
        )}
        <div className="vocabolario-bottoni">
          <button type="button" className="pulsante-secondario" onClick={props.onAnnulla}>
            {t.vocabulary.cancel}
          </button>
        </div>
      </div>
    </Modale>
  );
}
