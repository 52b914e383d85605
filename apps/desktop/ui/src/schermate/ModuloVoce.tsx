import { useId, useState } from "react";

import { useT } from "../i18n/I18nProvider";
import { Modale } from "./Modale";
import { CATEGORIE, LINGUE, numeroDaCampo, type ValoriModulo } from "./vocabolario";

type Props = {
  valori: ValoriModulo;
  onCambia: (valori: ValoriModulo) => void;
  modifica: boolean;
  errore: string | null;
  onSalva: () => void;
  onAnnulla: () => void;
};

const ESEMPIO_ALIAS = "es. Giulia Bianchi, G. Bianchi";

// A value the fixed choices do not hold (a category written by another version) stays selectable,
// so that saving the term keeps it unless the user picks another.
function scelte(fisse: readonly (readonly [string, string])[], attuale: string) {
  return fisse.some(([valore]) => valore === attuale) ? fisse : [...fisse, [attuale, attuale] as const];
}

// The form of one term, new or edited: every change goes into the values at once.
export function ModuloVoce({ valori, onCambia, modifica, errore, onSalva, onAnnulla }: Props) {
  const t = useT();
  const id = useId();
  // The field shows what is typed; the values hold its number (0 when it holds none).
  const [testoPriorita, setTestoPriorita] = useState(String(valori.priorita));
  const cambia = <K extends keyof ValoriModulo>(campo: K, valore: ValoriModulo[K]) =>
    onCambia({ ...valori, [campo]: valore });
  return (
    <Modale titolo={modifica ? t.vocabulary.edit : t.vocabulary.newTerm} onChiudi={onAnnulla}>
      <form
        className="vocabolario-modulo"
        noValidate
        onSubmit={(evento) => {
          evento.preventDefault();
          onSalva();
        }}
      >
        <label htmlFor={`${id}-termine`}>{`${t.vocabulary.term} *`}</label>
        <input
          id={`${id}-termine`}
          type="text"
          placeholder={t.vocabulary.term}
          value={valori.termine}
          onChange={(e) => cambia("termine", e.target.value)}
        />
        <label htmlFor={`${id}-alias`}>{t.vocabulary.aliases}</label>
        <input
          id={`${id}-alias`}
          type="text"
          placeholder={ESEMPIO_ALIAS}
          value={valori.alias}
          onChange={(e) => cambia("alias", e.target.value)}
        />
        <label htmlFor={`${id}-categoria`}>{t.vocabulary.category}</label>
        <select id={`${id}-categoria`} value={valori.categoria} onChange={(e) => cambia("categoria", e.target.value)}>
          {scelte(CATEGORIE, valori.categoria).map(([valore, etichetta]) => (
            <option key={valore} value={valore}>
              {etichetta}
            </option>
          ))}
        </select>
        <label htmlFor={`${id}-lingua`}>{t.vocabulary.language}</label>
        <select id={`${id}-lingua`} value={valori.lingua} onChange={(e) => cambia("lingua", e.target.value)}>
          {scelte(LINGUE, valori.lingua).map(([valore, etichetta]) => (
            <option key={valore} value={valore}>
              {etichetta}
            </option>
          ))}
        </select>
        <label htmlFor={`${id}-priorita`}>{t.vocabulary.priority}</label>
        <input
          id={`${id}-priorita`}
          type="number"
          min={0}
          value={testoPriorita}
          onChange={(e) => {
            setTestoPriorita(e.target.value);
            cambia("priorita", numeroDaCampo(e.target.value));
          }}
        />
        <label htmlFor={`${id}-note`}>{t.vocabulary.notes}</label>
        <textarea id={`${id}-note`} rows={3} value={valori.note} onChange={(e) => cambia("note", e.target.value)} />
        <label className="vocabolario-spunta">
          <input
            type="checkbox"
            checked={valori.parola_intera}
            onChange={(e) => cambia("parola_intera", e.target.checked)}
          />
          {t.vocabulary.wholeWord}
        </label>
        {errore !== null && (
          <p className="vocabolario-errore-modulo" role="alert">
            {errore}
          </p>
        )}
        <div className="vocabolario-bottoni">
          <button type="button" className="pulsante-secondario" onClick={onAnnulla}>
            {t.vocabulary.cancel}
          </button>
          <button type="submit" className="pulsante-primario">
            {modifica ? t.vocabulary.save : t.vocabulary.newTerm}
          </button>
        </div>
      </form>
    </Modale>
  );
}
