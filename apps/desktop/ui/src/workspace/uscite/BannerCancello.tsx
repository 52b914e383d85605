import { useT } from "../../i18n/I18nProvider";
import { cancelloAperto, chiaviMotivo, PULSANTE_MOTIVO, testoChiave, type ChiaveMotivo, type IngressoCancello } from "./cancello";
import { IconaAvviso } from "../../icone";
import "./uscite.css";

export type AzioniMotivo = Partial<Record<ChiaveMotivo, () => void>>;

// Why the exits are closed, shown after the protected view while there is a protected text: every
// reason that holds, once, each beside the button that clears it.
export function BannerCancello({
  protectedText,
  cancello,
  azioni = {},
}: {
  protectedText: string;
  cancello: IngressoCancello;
  azioni?: AzioniMotivo;
}) {
  const t = useT();
  if (protectedText === "" || cancelloAperto(cancello)) return null;
  return (
    <div className="gate-banner" role="status">
      <IconaAvviso />
      <div>
        <strong>{t.leakGate.whyDisabled}</strong>
        <ul className="gate-motivi">
          {chiaviMotivo(cancello).map((chiave) => {
            const pulsante = PULSANTE_MOTIVO[chiave];
            const fai = azioni[chiave];
            return (
              <li key={chiave}>
                <p>{testoChiave(t, chiave)}</p>
                {pulsante !== undefined && fai !== undefined && (
                  <button type="button" onClick={fai}>
                    {testoChiave(t, pulsante)}
                  </button>
                )}
              </li>
            );
          })}
        </ul>
      </div>
    </div>
  );
}
