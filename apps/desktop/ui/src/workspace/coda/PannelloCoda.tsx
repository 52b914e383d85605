import { useT } from "../../i18n/I18nProvider";
import { riempi } from "../../i18n/riempi";
import { IconaAvviso, IconaCaricamento, IconaChiudi, IconaFile, IconaSpunta } from "../../icone";
import { riepilogoCoda, testoStato, type VoceCoda } from "./coda";
import "./coda.css";

type Props = {
  coda: readonly VoceCoda[];
  onApri: (percorso: string) => void;
  onTogli: (percorso: string) => void;
  onSvuota: () => void;
};

function IconaStato({ stato }: { stato: VoceCoda["stato"] }) {
  switch (stato) {
    case "in-analisi":
      return <IconaCaricamento />;
    case "non-leggibile":
      return <IconaAvviso />;
    case "in-attesa":
      return <IconaFile />;
    default:
      return <IconaSpunta />;
  }
}

// The files picked or dropped together; shown only with more than one.
export function PannelloCoda({ coda, onApri, onTogli, onSvuota }: Props) {
  const t = useT();
  if (coda.length <= 1) return null;
  const riepilogo = riepilogoCoda(coda);
  return (
    <section className="coda-file">
      <header className="coda-testata">
        <IconaFile />
        <strong>{t.coda.titolo}</strong>
        <span className="coda-avanzamento">
          {riepilogo.finita
            ? t.coda.finita
            : riempi(t.coda.avanzamento, { fatti: riepilogo.analizzati, totale: riepilogo.totale })}
        </span>
        <button type="button" title={t.coda.svuota} onClick={onSvuota}>
          {t.coda.svuota}
        </button>
      </header>
      <ul>
        {coda.map((v) => (
          <li key={v.percorso} className={`coda-riga stato-${v.stato}`}>
            <button
              type="button"
              className="coda-apri"
              title={v.errore ?? v.percorso}
              disabled={v.stato === "non-leggibile" || v.stato === "aperto"}
              onClick={() => onApri(v.percorso)}
            >
              <IconaStato stato={v.stato} />
              <span className="coda-nome">{v.nome}</span>
              <span className="coda-stato">{testoStato(v, t.coda)}</span>
            </button>
            <button
              type="button"
              className="coda-togli"
              title={t.coda.togli}
              aria-label={t.coda.togli}
              onClick={() => onTogli(v.percorso)}
            >
              <IconaChiudi />
            </button>
          </li>
        ))}
      </ul>
      <p className="coda-nota">{t.coda.ancoraDaLiberare}</p>
    </section>
  );
}
