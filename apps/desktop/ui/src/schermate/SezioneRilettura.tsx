import { useEffect, useId, useState } from "react";

import { invoke } from "../bridge/invoke";
import { useT } from "../i18n/I18nProvider";
import { Scelta } from "./Scelta";
import type { PoliticaRilettura, StatoRilettura } from "./tipiImpostazioni";


// Whether every protected text is read again before it leaves, or only when the final check asks.
export function SezioneRilettura() {
  const t = useT();
  const id = useId();
  const [stato, setStato] = useState<StatoRilettura | null>(null);
  const [errore, setErrore] = useState<"unavailable" | "saveError" | null>(null);
  const [salvata, setSalvata] = useState(false);

  useEffect(() => {
    let mostrata = true;
    invoke("leggi_politica_rilettura")
      .then((letto) => {
        if (!mostrata) return;
        setStato(letto);
        setErrore(null);
      })
      .catch(() => {
        if (mostrata) setErrore("unavailable");
      });
    return () => {
      mostrata = false;
    };
  }, []);

  const scegli = (politica: PoliticaRilettura) => {
    if (stato === null || !stato.disponibile || politica === stato.politica) return;
    setErrore(null);
    setSalvata(false);
    invoke("imposta_politica_rilettura", { politica })
      .then((dopo) => {
        setStato(dopo);
        setSalvata(true);
      })
      .catch(() => setErrore("saveError"));
  };

  const scelte = [
    { valore: "sempre", etichetta: t.politicaRilettura.optSempre, descrizione: t.politicaRilettura.descSempre },
    {
      valore: "quando_serve",
      etichetta: t.politicaRilettura.optQuandoServe,
      descrizione: t.politicaRilettura.descQuandoServe,
    },
  ] as const;

  return (
    <section className="impostazioni-sezione">
      <h2>{t.politicaRilettura.title}</h2>
      <p>{t.politicaRilettura.intro}</p>
      <div className="impostazioni-scelte" role="group" aria-label={t.politicaRilettura.groupLabel}>
        {scelte.map(({ valore, etichetta }) => (
          <Scelta
            key={valore}
            premuta={stato !== null && stato.politica === valore}
            disabilitata={stato === null || !stato.disponibile}
            descrittaDa={`${id}-${valore}`}
            onPremi={() => scegli(valore)}
          >
            {etichetta}
          </Scelta>
        ))}
      </div>
      {scelte.map(({ valore, etichetta, descrizione }) => (
        <p key={valore} id={`${id}-${valore}`} className={`impostazioni-descrizione descrizione-${valore}`}>
          <strong>{`${etichetta}:`}</strong> {descrizione}
        </p>
      ))}
      <p className="impostazioni-nota">{t.politicaRilettura.defaultNote}</p>
      <p className="impostazioni-nota impostazioni-piccola">{t.politicaRilettura.auditNote}</p>
      {stato !== null && !stato.disponibile && (
        <p className="impostazioni-stato" role="status">
          {t.politicaRilettura.unavailable}
        </p>
      )}
      {salvata && (
        <p className="impostazioni-stato" role="status">
          {t.politicaRilettura.saved}
        </p>
      )}
      {errore !== null && (
        <p className="impostazioni-avviso" role="alert">
          {t.politicaRilettura[errore]}
        </p>
      )}
    </section>
  );
}
