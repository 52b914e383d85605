// The restore drawer: the answer of an outside AI, pasted with its placeholders, comes back with
// the real values; it can then be copied or exported. Closing it forgets what it showed and
// never ends a protection session.
import { useRef, useState } from "react";

import { ERRORE_IMPREVISTO, invoke } from "../bridge/invoke";
import { copiaNegliAppunti } from "../bridge/shell";
import { useT } from "../i18n/I18nProvider";
import { riempi } from "../i18n/riempi";
import { FILTRI_DAL_NOME, salvaTestoComeFile } from "../salvaTesto";
import {
  bannerDi,
  ERRORE_RIPRISTINO,
  ERRORE_SALVATAGGIO_FILE,
  NOME_RISULTATO,
  type RestoreResponse,
  type TipoBanner,
} from "./esito";
import { useDialogo } from "../useDialogo";
import "./CassettoRipristino.css";

export type PropsCassetto = {
  aperto: boolean;
  sessionId: string | null;
  mappingCifrato: string | null;
  onChiudi: () => void;
};

function Icona({ tipo }: { tipo: TipoBanner }) {
  const tracciato =
    tipo === "successo"
      ? "M5 12l5 5 9-10"
      : tipo === "info"
        ? "M12 8h.01 M11 12h1v5h1 M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18"
        : "M12 3l10 18H2z M12 10v5 M12 18h.01";
  return (
    <svg aria-hidden="true" viewBox="0 0 24 24" width="18" height="18" className="ripristino-icona">
      <path d={tracciato} fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" />
    </svg>
  );
}

// The contents exist only while the drawer is open: closing unmounts them, so that a reopened
// drawer starts empty.
function Contenuto({ sessionId, mappingCifrato, onChiudi }: Omit<PropsCassetto, "aperto">) {
  const t = useT();
  const [testo, setTesto] = useState("");
  const [esito, setEsito] = useState<RestoreResponse | null>(null);
  const [errore, setErrore] = useState<string | null>(null);
  const pannello = useRef<HTMLDivElement>(null);
  // The pasted answer's field first: it is what the drawer is opened for.
  useDialogo(pannello, true, onChiudi, { primo: "#ripristino-ingresso" });

  const ripristina = async () => {
    if (sessionId === null || testo.trim() === "") return;
    try {
      const risposta = await invoke("restore_response", {
        responseText: testo,
        sessionId,
        mappingCifrato,
      });
      setEsito(risposta);
      setErrore(null);
    } catch (e) {
      console.error("Errore durante il ripristino:", e);
      setEsito(null);
      setErrore(ERRORE_RIPRISTINO);
    }
  };

  const ripristinato = esito?.status === "ok" ? (esito.restored_text ?? "") : "";

  const copia = () => {
    copiaNegliAppunti(ripristinato).catch((e) => console.error("Errore nella copia:", e));
  };

  const esporta = async () => {
    const salvataggio = await salvaTestoComeFile({
      testo: ripristinato,
      titolo: t.restore.title,
      dialogo: { defaultPath: NOME_RISULTATO, filters: FILTRI_DAL_NOME },
    });
    if (salvataggio.esito !== "fallito") return;
    const e = salvataggio.errore;
    console.error("Errore durante l'esportazione del risultato:", e);
    setErrore(typeof e === "string" && e !== "" && e !== ERRORE_IMPREVISTO ? e : ERRORE_SALVATAGGIO_FILE);
  };

  const banner = bannerDi(errore, esito, t);

  return (
    <div className="ripristino-sfondo" onClick={onChiudi}>
      <div
        ref={pannello}
        className="ripristino-cassetto"
        role="dialog"
        aria-modal="true"
        aria-labelledby="ripristino-titolo"
        onClick={(e) => e.stopPropagation()}
      >
        <header className="ripristino-testata">
          <h2 id="ripristino-titolo">{t.restore.title}</h2>
          <button type="button" className="ripristino-chiudi" aria-label={t.scannedItems.close} onClick={onChiudi}>
            <svg aria-hidden="true" viewBox="0 0 24 24" width="16" height="16">
              <path d="M6 6l12 12 M18 6L6 18" fill="none" stroke="currentColor" strokeWidth="2" />
            </svg>
          </button>
        </header>
        <div className="ripristino-corpo">
          <label className="ripristino-etichetta" htmlFor="ripristino-ingresso">
            {t.restore.inputLabel}
          </label>
          <textarea
            id="ripristino-ingresso"
            className="ripristino-ingresso"
            value={testo}
            placeholder={t.restore.inputPlaceholder}
            onChange={(e) => setTesto(e.target.value)}
          />
          <div>
            <button
              type="button"
              className="ripristino-avvia"
              disabled={sessionId === null || testo.trim() === ""}
              onClick={ripristina}
            >
              {t.restore.restoreButton}
            </button>
          </div>
          {banner && (
            <div className={`ripristino-banner ripristino-banner-${banner.tipo}`} role={banner.tipo === "errore" || banner.tipo === "avviso" ? "alert" : "status"}>
              <Icona tipo={banner.tipo} />
              <div className="ripristino-banner-testo">
                <strong>{banner.titolo}</strong>
                {banner.testo !== banner.titolo && <p>{banner.testo}</p>}
                {errore === null && esito?.status === "ok" && (
                  <>
                    <p className="ripristino-conteggio">
                      {`${t.restore.placeholdersFound}: ${esito.placeholders_restored} / ${esito.placeholders_in_mapping}`}
                    </p>
                    {esito.missing_placeholders.length > 0 && (
                      <details className="ripristino-mancanti">
                        <summary>{riempi(t.restore.showMissing, { n: esito.missing_placeholders.length })}</summary>
                        <ul>
                          {esito.missing_placeholders.map((segnaposto, i) => (
                            <li key={`${i}-${segnaposto}`}>{segnaposto}</li>
                          ))}
                        </ul>
                      </details>
                    )}
                    {esito.altered_placeholders.length > 0 && (
                      <div className="ripristino-alterati">
                        <strong>{t.restore.alteredPlaceholders}</strong>
                        <ul>
                          {esito.altered_placeholders.map((segnaposto, i) => (
                            <li key={`${i}-${segnaposto}`}>{segnaposto}</li>
                          ))}
                        </ul>
                      </div>
                    )}
                  </>
                )}
              </div>
            </div>
          )}
          {ripristinato !== "" && (
            <div className="ripristino-uscita">
              <label className="ripristino-etichetta" htmlFor="ripristino-risultato">
                {t.restore.outputLabel}
              </label>
              <textarea id="ripristino-risultato" className="ripristino-risultato" value={ripristinato} readOnly />
              <div className="ripristino-azioni">
                <button type="button" onClick={copia}>
                  {t.restore.copyResult}
                </button>
                <button type="button" onClick={esporta}>
                  {t.restore.exportResult}
                </button>
              </div>
            </div>
          )}
        </div>
        <footer className="ripristino-piede">
          <button type="button" className="ripristino-chiudi-sessione" onClick={onChiudi}>
            {t.restore.closeSession}
          </button>
        </footer>
      </div>
    </div>
  );
}

export function CassettoRipristino({ aperto, ...resto }: PropsCassetto) {
  if (!aperto) return null;
  return <Contenuto {...resto} />;
}
