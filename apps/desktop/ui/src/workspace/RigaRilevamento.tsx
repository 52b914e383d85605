import { useT } from "../i18n/I18nProvider";
import { IconaCaricamento } from "../icone";
import { ControlliOscura } from "./ControlliOscura";
import { useStatoWorkspace, useWorkspace } from "./contesto";
import { vuoto } from "./derivati";
import type { NerInfo } from "./stato";

// The badge's tooltip: which recogniser ran, or why none did.
export function descrizioneNer(ner: NerInfo): string {
  if (ner.ran) {
    const modello = ner.model ? ner.model : "sconosciuto";
    const licenza = ner.license ? ner.license : "licenza non dichiarata";
    return `Riconoscimento dei nomi attivo — modello ${modello} (${licenza})`;
  }
  return ner.error ? ner.error : "Riconoscimento dei nomi non disponibile";
}

// The row of detection actions under the editor; while a detection runs it says so.
export function RigaRilevamento() {
  const t = useT();
  const { azioni } = useWorkspace();
  const ner = useStatoWorkspace((s) => s.analisi.nerInfo);
  const senzaTesto = useStatoWorkspace((s) => vuoto(s.documento.originalText));
  const rilevando = useStatoWorkspace((s) => s.analisi.rilevamentiInCorso > 0);
  return (
    <div className="riga-rilevamento">
      <button
        type="button"
        className="pulsante-primario"
        disabled={senzaTesto}
        onClick={() => void azioni.rileva()}
      >
        {t.workspace.detectButton}
      </button>
      {rilevando && (
        <span className="in-corso" role="status">
          <IconaCaricamento />
          {t.workspace.detecting}
        </span>
      )}
      {ner && (
        <span className={ner.ran ? "badge-ner attivo" : "badge-ner non-attivo"} title={descrizioneNer(ner)}>
          {ner.ran ? t.workspace.nerActive : t.workspace.nerUnavailable}
        </span>
      )}
      <ControlliOscura />
    </div>
  );
}
