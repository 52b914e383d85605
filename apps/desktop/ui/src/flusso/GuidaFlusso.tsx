// "Cosa fare adesso": the three steps from the protected text to the restored answer. Whether it
// is open or closed outlives the run.
import { useState } from "react";

import { useT } from "../i18n/I18nProvider";
import { guidaChiusa, ricordaGuida } from "./guida";
import "./GuidaFlusso.css";

export function GuidaFlusso() {
  const t = useT();
  const [aperta, setAperta] = useState(() => !guidaChiusa());
  return (
    <details
      className="guida-flusso"
      open={aperta}
      onToggle={(e) => {
        const ora = e.currentTarget.open;
        if (ora === aperta) return;
        setAperta(ora);
        ricordaGuida(ora);
      }}
    >
      <summary>{t.flusso.titolo}</summary>
      <ol>
        <li>{t.flusso.passo1}</li>
        <li>{t.flusso.passo2}</li>
        <li>{t.flusso.passo3}</li>
      </ol>
      <p className="guida-flusso-perche">{t.flusso.perche}</p>
    </details>
  );
}
