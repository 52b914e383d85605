import { useEffect, useState } from "react";

import { invoke } from "../bridge/invoke";
import { useT } from "../i18n/I18nProvider";
import type { DictionaryInfo } from "../workspace/tipi";
import "./Dizionari.css";

export type { DictionaryInfo } from "../workspace/tipi";

const ERRORE_CARICAMENTO = "Impossibile caricare i dizionari disponibili.";
const ERRORE_CAMBIO = "Impossibile aggiornare lo stato del dizionario.";

// The dictionary packs the back end loaded, and which of them take part in detection.
export function Dizionari() {
  const t = useT();
  const [voci, setVoci] = useState<DictionaryInfo[]>([]);
  const [caricamento, setCaricamento] = useState(true);
  const [errore, setErrore] = useState<string | null>(null);

  useEffect(() => {
    let mostrata = true;
    invoke("list_dictionaries")
      .then((elenco) => {
        if (mostrata) setVoci(elenco);
      })
      .catch((e: unknown) => {
        console.error("Errore nel caricamento dei dizionari:", e);
        if (mostrata) setErrore(ERRORE_CARICAMENTO);
      })
      .finally(() => {
        if (mostrata) setCaricamento(false);
      });
    return () => {
      mostrata = false;
    };
  }, []);

  // The whole list meant to be active goes to the back end; its answer decides every check box.
  const cambia = (cliccata: DictionaryInfo) => {
    const ids = voci.filter((voce) => (voce.id === cliccata.id ? !voce.enabled : voce.enabled)).map((voce) => voce.id);
    invoke("set_active_dictionaries", { ids })
      .then((attivi) => {
        const insieme = new Set(attivi);
        setVoci((correnti) => correnti.map((voce) => ({ ...voce, enabled: insieme.has(voce.id) })));
      })
      .catch((e: unknown) => {
        console.error(`Errore nel cambio stato del dizionario ${cliccata.id}:`, e);
        setErrore(ERRORE_CAMBIO);
      });
  };

  if (caricamento) {
    return <section className="schermata-dictionaries">{t.dictionaries.loading}</section>;
  }
  if (errore !== null) {
    return (
      <section className="schermata-dictionaries">
        <p className="dizionari-errore">{errore}</p>
      </section>
    );
  }
  const attivi = voci.filter((voce) => voce.enabled);
  const pattern = attivi.reduce((somma, voce) => somma + voce.pattern_count, 0);
  return (
    <section className="schermata-dictionaries">
      <h1>{t.nav.dictionaries}</h1>
      <div className="dizionari-riepilogo">
        {`${attivi.length} ${t.dictionaries.activeCount} — ${pattern} ${t.dictionaries.patternsFound}`}
      </div>
      {voci.length === 0 ? (
        <p className="dizionari-nessuno">{t.dictionaries.none}</p>
      ) : (
        <ul className="dizionari-elenco">
          {voci.map((voce) => (
            <li key={voce.id} className="dizionario-scheda">
              <div className="dizionario-testa">
                <h2>{voce.name}</h2>
                <label className="dizionario-attivo">
                  <input type="checkbox" checked={voce.enabled} onChange={() => cambia(voce)} />
                  {t.dictionaries.active}
                </label>
              </div>
              {voce.description !== "" && <p className="dizionario-descrizione">{voce.description}</p>}
              <div className="dizionario-dettagli">
                <span>{`${t.dictionaries.version} ${voce.version}`}</span>
                <span>{`${t.dictionaries.language}: ${voce.language}`}</span>
                <span>{`${voce.pattern_count} ${t.dictionaries.patterns}`}</span>
              </div>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
