import { useEffect, useState } from "react";

import { invoke } from "../bridge/invoke";
import { servizio } from "../bridge/shell";
import { useI18n } from "../i18n/I18nProvider";
import { riempi } from "../i18n/riempi";
import { scriviData } from "../date";
import type { RegistroLetto, RigaRegistro } from "./tipiImpostazioni";


const ULTIME = 8;

const OPZIONI_ESPORTAZIONE = {
  defaultPath: "mirvessa-registro-operazioni.jsonl",
  filters: [{ name: "JSON Lines", extensions: ["jsonl"] }],
};

type Esportazione = { riuscita: true; righe: number } | { riuscita: false };

function testo(riga: RigaRegistro, campo: string): string | undefined {
  const valore = riga[campo];
  return typeof valore === "string" ? valore : undefined;
}

// The chain's state, the latest operations and the copy of the whole log into a file.
export function SezioneRegistro() {
  const { t, uiLanguage } = useI18n();
  const [lettura, setLettura] = useState<RegistroLetto | null>(null);
  const [errore, setErrore] = useState(false);
  const [esportazione, setEsportazione] = useState<Esportazione | null>(null);

  useEffect(() => {
    let mostrata = true;
    invoke("leggi_registro_audit")
      .then((letto) => {
        if (!mostrata) return;
        setLettura(letto);
        setErrore(false);
      })
      .catch(() => {
        if (mostrata) setErrore(true);
      });
    return () => {
      mostrata = false;
    };
  }, []);

  const eventi: Readonly<Record<string, string>> = t.auditLog.events;
  const descrivi = (riga: RigaRegistro): string => {
    const ts = testo(riga, "ts");
    const quando = ts === undefined ? "" : scriviData(new Date(ts), uiLanguage);
    const evento = testo(riga, "evento");
    let cosa =
      evento === undefined ? "?" : Object.prototype.hasOwnProperty.call(eventi, evento) ? eventi[evento] : evento;
    const valore = testo(riga, "valore");
    if (evento === "politica_rilettura_cambiata" && valore !== undefined) {
      const politica =
        valore === "quando_serve"
          ? t.politicaRilettura.optQuandoServe
          : valore === "sempre"
            ? t.politicaRilettura.optSempre
            : valore;
      cosa += `: ${politica}`;
    }
    return `${quando} — ${cosa}`;
  };

  const esporta = async () => {
    setEsportazione(null);
    try {
      const destinazione = await servizio<string | null>("dialogSave", OPZIONI_ESPORTAZIONE);
      if (destinazione === null || destinazione === undefined) return;
      const righe = await invoke("esporta_registro_audit", { destinazione });
      setEsportazione({ riuscita: true, righe });
    } catch {
      setEsportazione({ riuscita: false });
    }
  };

  const verifica = lettura?.verifica;
  const ultime = lettura === null ? [] : lettura.righe.slice(-ULTIME).reverse();
  const primaUltima = lettura === null ? 0 : Math.max(lettura.righe.length - ULTIME, 0);
  return (
    <section className="impostazioni-sezione">
      <h2>{t.auditLog.title}</h2>
      <p>{t.auditLog.intro}</p>
      {errore && (
        <p className="impostazioni-errore-registro" role="alert">
          {t.auditLog.unavailable}
        </p>
      )}
      {verifica !== undefined && (
        <p>{verifica.righe === 0 ? t.auditLog.empty : riempi(t.auditLog.entries, { n: verifica.righe })}</p>
      )}
      {verifica !== undefined &&
        verifica.righe > 0 &&
        (verifica.integra ? (
          <p className="impostazioni-catena integra" role="status">
            {t.auditLog.intact}
          </p>
        ) : (
          <p className="impostazioni-catena rotta" role="alert">
            {riempi(t.auditLog.broken, { n: verifica.prima_riga_rotta ?? "?" })}
          </p>
        ))}
      {ultime.length > 0 && (
        <div className="impostazioni-ultime">
          <strong>{t.auditLog.lastEvents}</strong>
          <ul>
            {ultime.map((riga, i) => {
              const n = riga.n;
              const chiave = typeof n === "number" ? `n${n}` : `p${primaUltima + ultime.length - 1 - i}`;
              return <li key={chiave}>{descrivi(riga)}</li>;
            })}
          </ul>
        </div>
      )}
      <div>
        <button
          type="button"
          className="pulsante-secondario"
          disabled={verifica === undefined || verifica.righe === 0}
          onClick={() => void esporta()}
        >
          {t.auditLog.exportButton}
        </button>
        {esportazione !== null && (
          <p className="impostazioni-stato" role="status">
            {esportazione.riuscita ? riempi(t.auditLog.exported, { n: esportazione.righe }) : t.auditLog.exportError}
          </p>
        )}
      </div>
      <p className="impostazioni-nota impostazioni-piccola">{t.auditLog.limitNote}</p>
    </section>
  );
}
