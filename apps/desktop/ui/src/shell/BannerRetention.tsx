import { useEffect, useState } from "react";

import { invoke } from "../bridge/invoke";
import { useT } from "../i18n/I18nProvider";
import { EVENTO_RETENTION_CAMBIATA } from "../memoriaLocale";
import { IconaChiudi } from "../icone";

type StatoRetention = { politica?: { tipo?: unknown } };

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
      invoke<StatoRetention>("leggi_retention").then(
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
    <div className="banner banner-retention" role="status">
      <div className="banner-testo">
        <strong>{t.retention.notChosenTitle}</strong>
        <p className="banner-corpo">{t.retention.notChosenBody}</p>
      </div>
      <div className="banner-azioni">
        <button type="button" className="pulsante-primario" onClick={onVaiAlleImpostazioni}>
          {t.retention.bannerAction}
        </button>
        <button
          type="button"
          className="banner-chiudi"
          title={t.retention.bannerLater}
          aria-label={t.retention.bannerLater}
          onClick={() => impostaChiuso(true)}
        >
          <IconaChiudi dimensione={14} />
        </button>
      </div>
    </div>
  );
}
