// The stored documents of the encrypted local store: save, open, rename, delete, and the notes
// about the storage key. It only shows and calls back; the workspace runs the commands.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";

import { useI18n } from "../i18n/I18nProvider";
import { dataBreve } from "./record";
import type { StoredDocument } from "./tipiDocumenti";
import "./ElencoDocumenti.css";

export type PropsElenco = {
  documenti: readonly StoredDocument[];
  apertoId: string | null;
  disponibile: boolean;
  keySource: string;
  // The back end's line about stored documents that could not be read, if any.
  illeggibili?: string | null;
  salvataggio: boolean;
  nonSalvate: boolean;
  onApri: (id: string) => void;
  onSalva: () => void;
  onRinomina: (id: string, nome: string) => void;
  onElimina: (id: string) => void;
};

function CampoNome({ iniziale, onFine }: { iniziale: string; onFine: (nome: string | null) => void }) {
  const campo = useRef<HTMLInputElement>(null);
  const finito = useRef(false);
  const [testo, setTesto] = useState(iniziale);
  useEffect(() => {
    campo.current?.focus();
    campo.current?.select();
  }, []);
  // Enter and leaving the field both commit; whichever comes first ends the edit.
  const fine = (nome: string | null) => {
    if (finito.current) return;
    finito.current = true;
    onFine(nome);
  };
  const tasto = (evento: KeyboardEvent<HTMLInputElement>) => {
    if (evento.key === "Enter") {
      evento.preventDefault();
      fine(testo);
    } else if (evento.key === "Escape") {
      evento.preventDefault();
      fine(null);
    }
  };
  return (
    <input
      ref={campo}
      className="documento-nome-campo"
      value={testo}
      onChange={(e) => setTesto(e.target.value)}
      onKeyDown={tasto}
      onBlur={() => fine(testo)}
      onClick={(e) => e.stopPropagation()}
    />
  );
}

export function ElencoDocumenti(props: PropsElenco) {
  const { t, uiLanguage } = useI18n();
  const [inModifica, setInModifica] = useState<string | null>(null);
  const testoSalva = props.salvataggio ? t.documents.saving : t.documents.save;

  const fineModifica = (id: string, nome: string | null) => {
    setInModifica(null);
    const pulito = nome?.trim() ?? "";
    if (pulito !== "") props.onRinomina(id, pulito);
  };

  return (
    <section className="elenco-documenti" aria-label={t.documents.title}>
      <div className="elenco-documenti-testata">
        <h2>{t.documents.title}</h2>
        <button
          type="button"
          className="documenti-salva"
          disabled={!props.disponibile || props.salvataggio}
          title={testoSalva}
          onClick={props.onSalva}
        >
          {!props.salvataggio && (
            <svg aria-hidden="true" viewBox="0 0 24 24" width="14" height="14">
              <path d="M5 3h11l3 3v15H5z M8 3v6h8V3 M8 21v-7h8v7" fill="none" stroke="currentColor" strokeWidth="2" />
            </svg>
          )}
          <span>{testoSalva}</span>
        </button>
      </div>
      {props.nonSalvate && <p className="documenti-non-salvate">{t.documents.unsaved}</p>}
      {!props.disponibile && (
        <p className="documenti-avviso">{t.documents.storageUnavailable}</p>
      )}
      {props.illeggibili && (
        <p className="documenti-avviso documenti-illeggibili">
          {t.documents.unreadable} <span className="documenti-illeggibili-dettaglio">{props.illeggibili}</span>
        </p>
      )}
      {props.keySource === "file-locale" && <p className="documenti-chiave">{t.documents.keyOnFile}</p>}
      {props.keySource === "keychain" && (
        <p className="documenti-chiave documenti-chiave-quieta">{t.documents.keyNotRecoverable}</p>
      )}
      {props.documenti.length === 0 ? (
        <div className="documenti-vuoto">
          <p>{t.documents.empty}</p>
          <p className="documenti-vuoto-nota">{t.documents.emptyHint}</p>
        </div>
      ) : (
        <ul className="documenti-voci">
          {props.documenti.map((doc) => {
            const attivo = doc.id === props.apertoId;
            const quando = dataBreve(doc.modificato_il, uiLanguage);
            return (
              <li key={doc.id} className={attivo ? "documento-voce attiva" : "documento-voce"}>
                <div
                  className="documento-corpo"
                  role="button"
                  tabIndex={0}
                  aria-current={attivo ? "true" : undefined}
                  onClick={() => inModifica !== doc.id && props.onApri(doc.id)}
                  onKeyDown={(e) => {
                    if (inModifica === doc.id || e.target !== e.currentTarget) return;
                    if (e.key === "Enter" || e.key === " ") {
                      e.preventDefault();
                      props.onApri(doc.id);
                    }
                  }}
                >
                  {inModifica === doc.id ? (
                    <CampoNome iniziale={doc.nome} onFine={(nome) => fineModifica(doc.id, nome)} />
                  ) : (
                    <span className="documento-nome">{doc.nome}</span>
                  )}
                  <span className="documento-dettagli">
                    <span className="documento-stato">{t.documents.status[doc.stato] ?? doc.stato}</span>
                    {quando !== "" && <span className="documento-data">{quando}</span>}
                    <span className="documento-lingua">{doc.lingua_analisi.toUpperCase()}</span>
                    <span className="documento-pagine">
                      {`${doc.num_pagine} ${t.documents.pages}`}
                      {doc.pagine_stimate && ` (${t.documents.pagesEstimated})`}
                    </span>
                  </span>
                  {doc.dizionari.length > 0 && (
                    <span className="documento-dizionari">
                      {doc.dizionari.map((id) => (
                        <span key={id} className="documento-dizionario">
                          {id}
                        </span>
                      ))}
                    </span>
                  )}
                </div>
                <span className="documento-azioni">
                  <button
                    type="button"
                    className="documento-rinomina"
                    title={t.documents.rename}
                    aria-label={t.documents.rename}
                    disabled={inModifica !== null}
                    onClick={(e) => {
                      e.stopPropagation();
                      setInModifica(doc.id);
                    }}
                  >
                    <svg aria-hidden="true" viewBox="0 0 24 24" width="14" height="14">
                      <path d="M4 20h4L19 9l-4-4L4 16z" fill="none" stroke="currentColor" strokeWidth="2" />
                    </svg>
                  </button>
                  <button
                    type="button"
                    className="documento-elimina"
                    title={t.documents.delete}
                    aria-label={t.documents.delete}
                    onClick={(e) => {
                      e.stopPropagation();
                      props.onElimina(doc.id);
                    }}
                  >
                    <svg aria-hidden="true" viewBox="0 0 24 24" width="14" height="14">
                      <path d="M4 7h16 M9 7V4h6v3 M6 7l1 13h10l1-13" fill="none" stroke="currentColor" strokeWidth="2" />
                    </svg>
                  </button>
                </span>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
