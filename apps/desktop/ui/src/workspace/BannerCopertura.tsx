import { useT } from "../i18n/I18nProvider";
import { riempi } from "../i18n/riempi";
import { useStatoWorkspace, useWorkspace } from "./contesto";

export function nomiDizionari(ids: readonly string[], nomi: Readonly<Record<string, string>>): string {
  return ids.map((id) => (Object.prototype.hasOwnProperty.call(nomi, id) ? nomi[id] : id)).join(", ");
}

// What the last detection scanned with: out of date, partial, or the dictionaries it used. Once
// there is a protected text an out-of-date scan closes the exits, and the gate's banner says it
// with the button that scans again.
export function BannerCopertura() {
  const t = useT();
  const { azioni } = useWorkspace();
  const copertura = useStatoWorkspace((s) => s.analisi.coverage);
  const isScanStale = useStatoWorkspace((s) => s.analisi.isScanStale);
  const dictionaryNames = useStatoWorkspace((s) => s.elenchi.dictionaryNames);
  const protetto = useStatoWorkspace((s) => s.protezione.protectedText !== "");
  if (isScanStale && protetto) return null;
  if (isScanStale) {
    return (
      <div className="banner-copertura non-aggiornata" role="alert">
        <strong>{t.coverage.stale}</strong>
        <p>{t.coverage.staleWhy}</p>
        <button type="button" onClick={() => void azioni.rileva({ mantieniRevisione: true })}>
          {t.coverage.rescan}
        </button>
      </div>
    );
  }
  if (copertura === null) return null;
  const mancanti = Array.isArray(copertura.dizionari_mancanti) ? copertura.dizionari_mancanti : [];
  if (mancanti.length > 0) {
    return (
      <div className="banner-copertura parziale" role="alert">
        <strong>{t.coverage.partial}</strong>{" "}
        <span>
          {t.coverage.missingDictionaries} {nomiDizionari(mancanti, dictionaryNames)}
        </span>
      </div>
    );
  }
  const usati = Array.isArray(copertura.dizionari_usati) ? copertura.dizionari_usati : [];
  const quanti = usati.length > 0 ? riempi(t.coverage.dictionaryCount, { n: usati.length }) : t.coverage.noDictionaries;
  const ner = copertura.ner_attivo === false ? ` — ${t.coverage.nerOff}` : "";
  return (
    <div className="banner-copertura" title={nomiDizionari(usati, dictionaryNames)}>
      {t.coverage.usedDictionaries} {quanti}
      {ner}
    </div>
  );
}
