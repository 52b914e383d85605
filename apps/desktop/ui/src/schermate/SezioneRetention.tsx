import { useEffect, useRef, useState } from "react";

import { invoke } from "../bridge/invoke";
import { useI18n } from "../i18n/I18nProvider";
import { riempi } from "../i18n/riempi";
import { EVENTO_RETENTION_CAMBIATA } from "../memoriaLocale";
import { scriviData } from "../date";
import { Scelta } from "./Scelta";
import type { Retention, StatoRetention } from "./tipiImpostazioni";


const GIORNI_SENZA_STATO = [7, 30, 90, 365];

function uguali(a: Retention, b: Retention): boolean {
  if (a.tipo !== b.tipo) return false;
  return a.tipo !== "giorni" || (b.tipo === "giorni" && a.giorni === b.giorni);
}

type Errore = "unavailable" | "saveError";

// How long stored documents are kept: every choice is stored at once, after a confirmation when
// it would delete documents right away.
export function SezioneRetention() {
  const { t, uiLanguage } = useI18n();
  const [stato, setStato] = useState<StatoRetention | null>(null);
  const [errore, setErrore] = useState<Errore | null>(null);
  const [inAttesa, setInAttesa] = useState<{ politica: Retention; n: number } | null>(null);
  const mostrata = useRef(true);

  const leggi = async () => {
    try {
      const letto = await invoke("leggi_retention");
      if (!mostrata.current) return;
      setStato(letto);
      setErrore(null);
    } catch {
      if (mostrata.current) setErrore("unavailable");
    }
  };

  useEffect(() => {
    mostrata.current = true;
    void leggi();
    return () => {
      mostrata.current = false;
    };
  }, []);

  const salva = async (politica: Retention) => {
    try {
      await invoke("imposta_retention", { politica });
    } catch {
      if (mostrata.current) setErrore("saveError");
      return;
    }
    // The banner hears of the stored choice also when the screen was left meanwhile.
    if (mostrata.current) {
      setInAttesa(null);
      await leggi();
    }
    window.dispatchEvent(new Event(EVENTO_RETENTION_CAMBIATA));
  };

  const scegli = async (politica: Retention) => {
    if (stato === null || uguali(politica, stato.politica)) return;
    setErrore(null);
    if (politica.tipo === "giorni") {
      let daCancellare: number;
      try {
        daCancellare = await invoke("anteprima_retention", { giorni: politica.giorni });
      } catch {
        if (mostrata.current) setErrore("saveError");
        return;
      }
      if (!mostrata.current) return;
      if (daCancellare > 0) {
        setInAttesa({ politica, n: daCancellare });
        return;
      }
    }
    await salva(politica);
  };

  const etichetta = (giorni: number): string => {
    switch (giorni) {
      case 7:
        return t.retention.opt7;
      case 30:
        return t.retention.opt30;
      case 90:
        return t.retention.opt90;
      case 365:
        return t.retention.opt365;
      default:
        return String(giorni);
    }
  };

  const scelte: { politica: Retention; testo: string }[] = [
    ...(stato?.giorni_ammessi ?? GIORNI_SENZA_STATO).map((giorni) => ({
      politica: { tipo: "giorni", giorni } as Retention,
      testo: etichetta(giorni),
    })),
    { politica: { tipo: "mai" }, testo: t.retention.optNever },
  ];

  let cancellazioni: string | null = null;
  if (stato !== null) {
    if (stato.totale_cancellati > 0) {
      cancellazioni = riempi(t.retention.registryTotal, { n: stato.totale_cancellati });
      if (stato.ultima_cancellazione !== null) {
        const quando = scriviData(new Date(stato.ultima_cancellazione * 1000), uiLanguage);
        cancellazioni += ` — ${t.retention.registryLast} ${quando}`;
      }
    } else {
      cancellazioni = t.retention.registryNone;
    }
  }

  return (
    <section className="impostazioni-sezione">
      <h2>{t.retention.title}</h2>
      <p>{t.retention.intro}</p>
      {stato?.politica.tipo === "non_scelta" && (
        <div className="impostazioni-non-scelta">
          <strong>{t.retention.notChosenTitle}</strong>
          <p>{t.retention.notChosenBody}</p>
        </div>
      )}
      <div className="impostazioni-scelte" role="group" aria-label={t.retention.currentLabel}>
        {scelte.map(({ politica, testo }) => (
          <Scelta
            key={politica.tipo === "giorni" ? politica.giorni : politica.tipo}
            premuta={stato !== null && uguali(politica, stato.politica)}
            disabilitata={stato === null}
            onPremi={() => void scegli(politica)}
          >
            {testo}
          </Scelta>
        ))}
      </div>
      {inAttesa !== null && (
        <div className="impostazioni-conferma" role="alertdialog" aria-label={t.retention.confirmYes}>
          <p>{riempi(t.retention.confirmShorter, { n: inAttesa.n })}</p>
          <div className="impostazioni-bottoni">
            <button type="button" className="pulsante-primario" onClick={() => void salva(inAttesa.politica)}>
              {t.retention.confirmYes}
            </button>
            <button type="button" className="pulsante-secondario" onClick={() => setInAttesa(null)}>
              {t.retention.confirmCancel}
            </button>
          </div>
        </div>
      )}
      {stato?.politica.tipo === "mai" && <p className="impostazioni-nota">{t.retention.neverNote}</p>}
      <p className="impostazioni-nota">{t.retention.defaultNote}</p>
      {cancellazioni !== null && <p className="impostazioni-cancellazioni">{cancellazioni}</p>}
      <p className="impostazioni-nota impostazioni-piccola">{t.retention.limitNote}</p>
      {errore !== null && <p className="impostazioni-avviso">{t.retention[errore]}</p>}
    </section>
  );
}
