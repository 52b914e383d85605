import { useEffect, useState } from "react";

import { invoke } from "../bridge/invoke";
import { useT } from "../i18n/I18nProvider";
import { EVENTO_RETENTION_CAMBIATA } from "../memoriaLocale";
import { Banner } from "./Banner";

type Props = { onVaiAlleImpostazioni: () => void };

// The retention period was never chosen: read when the frame shows and after every saved policy;
// a reading that fails leaves the banner as it was.
export function BannerRetention({ onVaiAlleImpostazioni }: Props) {
  const t = useT();
  const [visibile, impostaVisibile] = useState(false);
  const [chiuso, impostaChiuso] = useState(false);

  useEffect(() => {
    let montato = true;
    const leggi = () => {
      invoke("leggi_retention").then(
        (stato) => {
          if (montato) impostaVisibile(stato?.politica?.tipo === "non_scelta");
        },
        () => {},
      );
    };
    leggi();
    window.addEventListener(EVENTO_RETENTION_CAMBIATA, leggi);
    return () => {
      montato = false;
      window.removeEventListener(EVENTO_RETENTION_CAMBIATA, leggi);
    };
  }, []);

  if (!visibile || chiuso) return null;
  return (
    <Banner
      classe="banner-retention"
      testo={
        <>
          <strong>{t.retention.notChosenTitle}</strong>
          <p className="banner-corpo">{t.retention.notChosenBody}</p>
        </>
      }
      azioni={
        <button type="button" className="pulsante-primario" onClick={onVaiAlleImpostazioni}>
          {t.retention.bannerAction}
        </button>
      }
      chiudi={t.retention.bannerLater}
      onChiudi={() => impostaChiuso(true)}
    />
  );
}
