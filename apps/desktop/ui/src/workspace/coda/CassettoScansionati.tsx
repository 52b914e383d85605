import { useId, useMemo, useRef, useState } from "react";

import { useT } from "../../i18n/I18nProvider";
import {
  IconaAnnulla,
  IconaCerchioAvviso,
  IconaCerchioSpunta,
  IconaChiudi,
  IconaLibroSegnalibro,
  IconaOcchioBarrato,
  IconaSpunta,
} from "../../icone";
import {
  AFFIDABILITA_FILTRO,
  conteggiPerGruppo,
  etichettaAffidabilita,
  etichettaCategoria,
  etichettaFonte,
  filtra,
  FILTRI_INIZIALI,
  FILTRI_STATO,
  FONTI_FILTRO,
  gravita,
  TUTTE,
  validazione,
  type EntitaScansionata,
  type Filtri,
  type FiltroStato,
  type RiassuntoControllo,
} from "./scansionati";
import { useDialogo } from "../../useDialogo";
import { useFinestra } from "./useFinestra";
import "./coda.css";

export type PropsCassetto = {
  aperto: boolean;
  onChiudi: () => void;
  entities: readonly EntitaScansionata[];
  leakScanResult: RiassuntoControllo | null;
  selectedEntityId: string | null;
  vocabulary: readonly string[];
  onAggiorna: (id: string, campi: { review_status: "Pending" | "Confirmed" | "Rejected" }) => void;
  onSeleziona: (id: string | null) => void;
  onAggiungiVocabolario: (valore: string) => void;
};

const ETICHETTE_STATO = {
  tutte: "filterAll",
  verificate: "filterVerified",
  "da-rivedere": "filterToReview",
  ignorate: "filterIgnored",
  personalizzate: "filterCustom",
} as const satisfies Record<FiltroStato, string>;

// The scanned-items drawer. Keep it mounted while the workspace lives: closed, it draws nothing
// but keeps its filters and the details toggle.
export function CassettoScansionati(p: PropsCassetto) {
  const t = useT();
  const s = t.scannedItems;
  const titolo = useId();
  const [dettagli, setDettagli] = useState(false);
  const [filtri, setFiltri] = useState<Filtri>(FILTRI_INIZIALI);
  const [scorritore, impostaScorritore] = useState<HTMLDivElement | null>(null);
  const [corpo, impostaCorpo] = useState<HTMLTableSectionElement | null>(null);
  const aperte = p.aperto && dettagli;
  const filtrate = useMemo(() => (aperte ? filtra(p.entities, filtri) : []), [aperte, p.entities, filtri]);
  const conteggi = useMemo(() => (p.aperto ? conteggiPerGruppo(p.entities) : []), [p.aperto, p.entities]);
  const finestra = useFinestra(scorritore, corpo, filtrate.length);
  const pannello = useRef<HTMLDivElement>(null);
  useDialogo(pannello, p.aperto, p.onChiudi);
  if (!p.aperto) return null;
  const g = gravita(p.leakScanResult);
  const stato =
    g === "grave"
      ? { classe: "stato-grave", testo: s.statusBlocked, icona: <IconaCerchioAvviso /> }
      : g === "media"
        ? { classe: "stato-medio", testo: s.statusToVerify, icona: <IconaCerchioAvviso /> }
        : g === "pulita"
          ? { classe: "stato-pulito", testo: s.statusClean, icona: <IconaCerchioSpunta /> }
          : { classe: "stato-nessuno", testo: s.statusNoScan, icona: null };
  return (
    <div className="scanned-drawer-overlay">
      <div className="cassetto-sfondo" onClick={p.onChiudi} />
      <div ref={pannello} className="cassetto-pannello" role="dialog" aria-modal="true" aria-labelledby={titolo}>
        <header className="cassetto-testata">
          <h2 id={titolo}>{s.title}</h2>
          <button type="button" aria-label={s.close} title={s.close} onClick={p.onChiudi}>
            <IconaChiudi />
          </button>
        </header>
        <ul className="cassetto-gruppi">
          {conteggi.map(([gruppo, quanti]) => (
            <li key={gruppo}>
              <IconaSpunta />
              <span>{s[gruppo]}</span>
              <strong>{quanti}</strong>
            </li>
          ))}
        </ul>
        <p className={`cassetto-stato ${stato.classe}`}>
          {stato.icona}
          {stato.testo}
        </p>
        <button type="button" onClick={() => setDettagli((d) => !d)}>
          {dettagli ? s.hideDetails : s.showDetails}
        </button>
        {dettagli && (
          <div className="cassetto-dettagli" ref={impostaScorritore}>
            <div className="cassetto-filtri">
              <span>{s.filterStatus}:</span>
              {FILTRI_STATO.map((f) => (
                <button
                  key={f}
                  type="button"
                  className={filtri.stato === f ? "active" : undefined}
                  onClick={() => setFiltri({ ...filtri, stato: f })}
                >
                  {s[ETICHETTE_STATO[f]]}
                </button>
              ))}
              <label>
                {s.filterSource}:
                <select value={filtri.fonte} onChange={(e) => setFiltri({ ...filtri, fonte: e.target.value })}>
                  <option value={TUTTE}>{s.filterAll}</option>
                  {FONTI_FILTRO.map((f) => (
                    <option key={f} value={f}>
                      {etichettaFonte(f, t.sources)}
                    </option>
                  ))}
                </select>
              </label>
              <label>
                {s.filterConfidence}:
                <select
                  value={filtri.affidabilita}
                  onChange={(e) => setFiltri({ ...filtri, affidabilita: e.target.value })}
                >
                  <option value={TUTTE}>{s.filterAll}</option>
                  {AFFIDABILITA_FILTRO.map((a) => (
                    <option key={a} value={a}>
                      {etichettaAffidabilita(a, t.confidence)}
                    </option>
                  ))}
                </select>
              </label>
            </div>
            {filtrate.length === 0 ? (
              <p className="cassetto-vuoto">{s.noResults}</p>
            ) : (
              <table className="cassetto-tabella">
                <thead>
                  <tr>
                    <th>{s.colValue}</th>
                    <th>{s.colCategory}</th>
                    <th>{s.colSource}</th>
                    <th>{s.colConfidence}</th>
                    <th>{s.colValidation}</th>
                    <th>{s.colActions}</th>
                  </tr>
                </thead>
                <tbody ref={impostaCorpo}>
                  {finestra.sopra > 0 && <RigheNonDisegnate altezza={finestra.sopra} />}
                  {filtrate.slice(finestra.da, finestra.a).map((e) => (
                    <RigaScansionata key={e.id} entita={e} {...p} />
                  ))}
                  {finestra.sotto > 0 && <RigheNonDisegnate altezza={finestra.sotto} />}
                </tbody>
              </table>
            )}
          </div>
        )}
        <footer className="cassetto-piede">
          <button type="button" onClick={p.onChiudi}>
            {s.close}
          </button>
        </footer>
      </div>
    </div>
  );
}

// The place of the rows of a long table that are out of sight (useFinestra).
function RigheNonDisegnate({ altezza }: { altezza: number }) {
  return (
    <tr className="righe-non-disegnate" aria-hidden="true">
      <td colSpan={6} style={{ height: altezza }} />
    </tr>
  );
}

function RigaScansionata({ entita: e, ...p }: PropsCassetto & { entita: EntitaScansionata }) {
  const t = useT();
  const s = t.scannedItems;
  const ignorata = e.review_status === "Rejected";
  const selezionata = e.id === p.selectedEntityId;
  const classi = ["scanned-row", selezionata && "selected", ignorata && "ignored"].filter(Boolean).join(" ");
  const v = validazione(e);
  // The action buttons act on the finding without changing the selection.
  const azione = (fai: () => void) => (ev: { stopPropagation: () => void }) => {
    ev.stopPropagation();
    fai();
  };
  return (
    <tr className={classi} onClick={() => p.onSeleziona(selezionata ? null : e.id)}>
      <td>{e.original_value}</td>
      <td>{etichettaCategoria(e.category, t.entityCategories)}</td>
      <td>{etichettaFonte(e.source, t.sources)}</td>
      <td>{etichettaAffidabilita(e.confidence, t.confidence)}</td>
      <td>
        {v === "ok" ? (
          <span className="validazione-ok">{s.validationOk}</span>
        ) : v === "sospetta" ? (
          <span className="validazione-sospetta" title={s.validationSuspectDetail}>
            {s.validationSuspect}
          </span>
        ) : (
          <span className="validazione-na">{s.validationNotApplicable}</span>
        )}
      </td>
      <td className="cassetto-azioni">
        <button
          type="button"
          title={s.actionConfirm}
          aria-label={s.actionConfirm}
          onClick={azione(() => p.onAggiorna(e.id, { review_status: "Confirmed" }))}
        >
          <IconaSpunta />
        </button>
        {ignorata ? (
          <button
            type="button"
            title={s.actionRestore}
            aria-label={s.actionRestore}
            onClick={azione(() => p.onAggiorna(e.id, { review_status: "Pending" }))}
          >
            <IconaAnnulla />
          </button>
        ) : (
          <button
            type="button"
            title={s.actionIgnore}
            aria-label={s.actionIgnore}
            onClick={azione(() => p.onAggiorna(e.id, { review_status: "Rejected" }))}
          >
            <IconaOcchioBarrato />
          </button>
        )}
        <button
          type="button"
          title={s.actionAddToVocabulary}
          aria-label={s.actionAddToVocabulary}
          disabled={p.vocabulary.includes(e.original_value)}
          onClick={azione(() => p.onAggiungiVocabolario(e.original_value))}
        >
          <IconaLibroSegnalibro />
        </button>
      </td>
    </tr>
  );
}
