import { useEffect, useRef, useState } from "react";

import { invoke } from "../bridge/invoke";
import { mostraFile } from "../bridge/shell";
import { useT } from "../i18n/I18nProvider";
import { IconaScarica } from "../icone";
import { Banner } from "./Banner";
import type { EsitoControllo } from "./tipiAggiornamento";


type Fase = "fermo" | "in-corso" | "pronto" | "errore";

export const ATTESA_CONTROLLO_MS = 3000;

// The package's size in MB with one decimal and a point, in both languages.
export function megabyte(byte: number): string {
  return (byte / 1_048_576).toFixed(1);
}

// A newer version: checked once, 3 s after the frame shows; download, then its folder.
export function BannerAggiornamento() {
  const t = useT();
  const [offerta, impostaOfferta] = useState<EsitoControllo | null>(null);
  const [chiuso, impostaChiuso] = useState(false);
  const [fase, impostaFase] = useState<Fase>("fermo");
  const [percorso, impostaPercorso] = useState("");
  const montato = useRef(true);

  useEffect(() => {
    montato.current = true;
    const timer = window.setTimeout(() => {
      invoke("controlla_aggiornamenti").then(
        (esito) => {
          if (montato.current && esito !== null && typeof esito === "object" && esito.disponibile === true)
            impostaOfferta(esito);
        },
        () => {},
      );
    }, ATTESA_CONTROLLO_MS);
    return () => {
      montato.current = false;
      window.clearTimeout(timer);
    };
  }, []);

  if (offerta === null || chiuso) return null;

  const scarica = () => {
    impostaFase("in-corso");
    invoke("scarica_aggiornamento").then(
      (path) => {
        if (!montato.current) return;
        impostaPercorso(typeof path === "string" ? path : "");
        impostaFase("pronto");
      },
      () => {
        if (montato.current) impostaFase("errore");
      },
    );
  };

  return (
    <Banner
      classe="banner-aggiornamento"
      testo={
        <>
          <strong>
            {t.aggiornamenti.disponibile} {offerta.versione}
          </strong>
          {typeof offerta.note === "string" && offerta.note !== "" && <p className="banner-nota">{offerta.note}</p>}
        </>
      }
      azioni={
        <>
          {fase === "fermo" && (
            <button type="button" className="pulsante-primario" onClick={scarica}>
              <IconaScarica />
              {` ${t.aggiornamenti.scarica} (${megabyte(offerta.dimensione)} MB)`}
            </button>
          )}
          {fase === "in-corso" && <span className="banner-stato">{t.aggiornamenti.inCorso}</span>}
          {fase === "pronto" && (
            <button type="button" className="pulsante-primario" onClick={() => mostraFile(percorso).catch(() => {})}>
              {t.aggiornamenti.apriCartella}
            </button>
          )}
          {fase === "errore" && <span className="banner-stato avviso">{t.aggiornamenti.errore}</span>}
        </>
      }
      chiudi={t.aggiornamenti.piuTardi}
      onChiudi={() => impostaChiuso(true)}
    />
  );
}
