import { useT } from "../i18n/I18nProvider";
import { riempi } from "../i18n/riempi";
import { useStatoWorkspace, useWorkspace } from "./contesto";
import { partiNonLetteDi } from "./derivati";
import { cancelloAperto, ingressoCancello } from "./uscite/cancello";
import type { Lacuna } from "./tipi";

function ElencoLacune({ lacune }: { lacune: readonly Lacuna[] }) {
  return (
    <ul>
      {lacune.map((l) => (
        <li key={`${l.dove}|${l.tipo}`}>
          <strong>{l.dove}</strong>: {l.motivo}
        </li>
      ))}
    </ul>
  );
}

// The blocks about the loaded file: the parts not read, the file's own warnings, the OCR. Once
// there is a protected text the confirmations sit in the gate's banner beside the reasons they
// clear; a settled block says that the exits opened only when they did.
export function BlocchiSorgente() {
  const t = useT();
  const { invia } = useWorkspace();
  const documento = useStatoWorkspace((s) => s.documento.loadedDocument);
  const gapsAcknowledgementPending = useStatoWorkspace((s) => s.documento.gapsAcknowledgementPending);
  const ocrConfirmationPending = useStatoWorkspace((s) => s.documento.ocrConfirmationPending);
  const protetto = useStatoWorkspace((s) => s.protezione.protectedText !== "");
  const aperto = useStatoWorkspace((s) => s.protezione.protectedText !== "" && cancelloAperto(ingressoCancello(s)));
  if (documento === null) return null;
  const lacune = partiNonLetteDi(documento);
  const avvisi = Array.isArray(documento.avvisi) ? documento.avvisi : [];
  return (
    <>
      {lacune.length > 0 &&
        (gapsAcknowledgementPending ? (
          <section className="avviso-scansione" role="status">
            <h3>{t.estrazione.avviso}</h3>
            <ElencoLacune lacune={lacune} />
            <p>{t.estrazione.cosaFare}</p>
            {!protetto && (
              <button type="button" onClick={() => invia({ tipo: "lacuneConfermate" })}>
                {t.estrazione.conferma}
              </button>
            )}
          </section>
        ) : (
          <details className="avviso-scansione fatto" role="status">
            <summary>{riempi(aperto ? t.estrazione.fattoBreve : t.estrazione.fattoBreveSolo, { n: lacune.length })}</summary>
            <ElencoLacune lacune={lacune} />
          </details>
        ))}
      {avvisi.length > 0 && (
        <section className="avviso-scansione avvisi-file" role="status">
          <h3>{t.estrazione.avvisiFile}</h3>
          <ul>
            {avvisi.map((a) => (
              <li key={`${a.dove}|${a.tipo}`}>{a.messaggio}</li>
            ))}
          </ul>
        </section>
      )}
      {documento.da_ocr === true && (
        <section className={ocrConfirmationPending ? "avviso-scansione" : "avviso-scansione fatto"} role="status">
          <h3>{t.scansione.avviso}</h3>
          {ocrConfirmationPending ? (
            <>
              <p>{t.scansione.spiegazione}</p>
              <p>{protetto ? t.scansione.cosaFare : t.scansione.primaDiProteggere}</p>
            </>
          ) : (
            <p>{aperto ? t.scansione.fatto : t.scansione.fattoSolo}</p>
          )}
        </section>
      )}
    </>
  );
}
