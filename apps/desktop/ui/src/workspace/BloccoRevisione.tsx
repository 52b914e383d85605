import { useT } from "../i18n/I18nProvider";
import { riempi } from "../i18n/riempi";
import { useStatoWorkspace } from "./contesto";
import { elencoArgomenti, motivoRevisione, paroleAltraScrittura, reviewPending } from "./derivati";
import { cancelloAperto, ingressoCancello } from "./uscite/cancello";

// The re-reading the final check asks for. Its confirmation sits in the gate's banner, beside the
// reason it clears; once given, the block says that the exits opened only when they did.
export function BloccoRevisione() {
  const t = useT();
  const controllo = useStatoWorkspace((s) => s.controllo);
  const protectedText = useStatoWorkspace((s) => s.protezione.protectedText);
  const aperto = useStatoWorkspace((s) => cancelloAperto(ingressoCancello(s)));
  const motivo = motivoRevisione(controllo.leakScanResult);
  if (protectedText === "" || motivo === null) return null;
  const inAttesa = reviewPending({ ...controllo, protectedText });
  const classe = inAttesa ? "avviso-scansione" : "avviso-scansione fatto";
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
          </>
        ) : (
          <p>{riempi(aperto ? t.argomenti.fatto : t.argomenti.fattoSolo, { elenco })}</p>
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
        </>
      ) : (
        <p>{aperto ? t.rilettura.fatto : t.rilettura.fattoSolo}</p>
      )}
    </section>
  );
}
