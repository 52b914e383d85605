import { useI18n, type Lingua } from "../i18n/I18nProvider";
import { useTheme, type PreferenzaTema } from "../tema/ThemeProvider";
import { Scelta } from "./Scelta";
import { SezioneRegistro } from "./SezioneRegistro";
import { SezioneRetention } from "./SezioneRetention";
import { SezioneRilettura } from "./SezioneRilettura";
import "./Impostazioni.css";

const TEMI: readonly (readonly [PreferenzaTema, string])[] = [
  ["light", "Chiaro"],
  ["auto", "Automatico"],
  ["dark", "Scuro"],
];

const LINGUE: readonly (readonly [Lingua, string])[] = [
  ["it", "Italiano (IT)"],
  ["en", "English (EN)"],
];

// Display preferences first, then what the back end keeps: retention, re-reading, the audit log.
export function Impostazioni() {
  const { preference, setPreference } = useTheme();
  const { uiLanguage, setUiLanguage } = useI18n();
  return (
    <section className="schermata-settings">
      <h1>Impostazioni</h1>
      <section className="impostazioni-sezione">
        <h2>Aspetto</h2>
        <div className="impostazioni-scelte">
          {TEMI.map(([valore, etichetta]) => (
            <Scelta key={valore} premuta={preference === valore} onPremi={() => setPreference(valore)}>
              {etichetta}
            </Scelta>
          ))}
        </div>
      </section>
      <section className="impostazioni-sezione">
        <h2>Lingua dell'interfaccia</h2>
        <div className="impostazioni-scelte">
          {LINGUE.map(([valore, etichetta]) => (
            <Scelta key={valore} premuta={uiLanguage === valore} onPremi={() => setUiLanguage(valore)}>
              {etichetta}
            </Scelta>
          ))}
        </div>
        <p className="impostazioni-nota">
          Cambia i testi dell'interfaccia. Non ha effetto sul riconoscimento dei dati sensibili, che funziona allo
          stesso modo indipendentemente dalla lingua scelta qui.
        </p>
      </section>
      <SezioneRetention />
      <SezioneRilettura />
      <SezioneRegistro />
    </section>
  );
}
