import { useT } from "../../i18n/I18nProvider";
import { cancelloAperto, motivoCancello, type IngressoCancello } from "./cancello";
import { IconaAvviso } from "../../icone";
import "./uscite.css";

// Why the exits are closed, shown after the protected view while there is a protected text.
export function BannerCancello({ protectedText, cancello }: { protectedText: string; cancello: IngressoCancello }) {
  const t = useT();
  if (protectedText === "" || cancelloAperto(cancello)) return null;
  return (
    <div className="gate-banner" role="status">
      <IconaAvviso />
      <div>
        <strong>{t.leakGate.whyDisabled}</strong>
        <p>{motivoCancello(cancello, t)}</p>
      </div>
    </div>
  );
}
