import { useT } from "../i18n/I18nProvider";
import { riempi } from "../i18n/riempi";
import { useStatoWorkspace, useWorkspace } from "./contesto";
import { elencoArgomenti, motivoRevisione, paroleAltraScrittura, reviewPending } from "./derivati";

// The re-reading the final check asks for, with its confirmation.
export function BloccoRevisione() {
  const t = useT();
  const { azioni } = useWorkspace();
  const controllo = useStatoWorkspace((s) => s.controllo);
  const protectedText = useStatoWorkspace((s) => s.protezione.protectedText);
  const motivo = motivoRevisione(controllo.leakScanResult);
  if (protectedText === "" || motivo === null) return null;
  const inAttesa = reviewPending({ ...controllo, protectedText });
  const classe = inAttesa ? "avviso-scansione" : "avviso-scansione fatto";
  const conferma = () => void azioni.confermaRevisione();
  // Words the name recognition could not read: the person is told which ones to look at.
  const altre = paroleAltraScrittura(controllo.leakScanResult);
  const altraScrittura = altre === "" ? null : <p>{riempi(t.rilettura.altraScrittura, { elenco: altre })}</p>;
  if (motivo === "argomenti") {
    const elenco = elencoArgomenti(controllo.leakScanResult?.argomenti_particolari ?? [], t.argomenti.nomi);
    return (
      <section className={classe} role="status">
        {inAttesa ? (
          <>
            <h3>{t.argomenti.avviso}</h3>
            <p>{riempi(t.argomenti.trovati, { elenco })}</p>
            <p>{t.argomenti.spiegazione}</p>
            {altraScrittura}
            <p>{t.argomenti.cosaFare}</p>
            <button type="button" onClick={conferma}>
              {t.argomenti.conferma}
            </button>
          </>
        ) : (
          <p>{riempi(t.argomenti.fatto, { elenco })}</p>
        )}
      </section>
    );
  }
  return (
    <section className={classe} role="status">
      {inAttesa ? (
        <>
          <h3>{t.rilettura.avviso}</h3>
          <p>{motivo === "rischio_medio" ? t.rilettura.spiegazioneRischioMedio : t.rilettura.spiegazione}</p>
          {altraScrittura}
          <p>{t.rilettura.cosaFare}</p>
          <button type="button" onClick={conferma}>
            {t.rilettura.conferma}
          </button>
        </>
      ) : (
        <p>{t.rilettura.fatto}</p>
      )}
    </section>
  );
}
