import { useEffect, useState } from "react";

import { invoke, testoErrore } from "../bridge/invoke";
import { servizio } from "../bridge/shell";
import { useT } from "../i18n/I18nProvider";
import { ModuloVoce } from "./ModuloVoce";
import { PannelloImporta } from "./PannelloImporta";
import {
  VALORI_INIZIALI,
  campiDaModulo,
  filtra,
  valoriDaVoce,
  voceImportata,
  type Candidato,
  type ValoriModulo,
  type VoceVocabolario,
} from "./vocabolario";
import "./Vocabolario.css";

const TERMINE_OBBLIGATORIO = "Il termine è obbligatorio.";

function IconaPiu() {
  return (
    <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true">
      <path d="M8 3v10M3 8h10" stroke="currentColor" strokeWidth="1.8" strokeLinecap="round" />
    </svg>
  );
}

function IconaCarica() {
  return (
    <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true" fill="none">
      <path d="M8 11V3M4.5 6.5 8 3l3.5 3.5M3 13h10" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" />
    </svg>
  );
}

function IconaMatita() {
  return (
    <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true" fill="none">
      <path d="M10.5 2.5l3 3L6 13H3v-3z" stroke="currentColor" strokeWidth="1.5" strokeLinejoin="round" />
    </svg>
  );
}

function IconaCestino() {
  return (
    <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true" fill="none">
      <path
        d="M3 4.5h10M6.5 4.5V3h3v1.5M4.5 4.5l.7 8.5h5.6l.7-8.5"
        stroke="currentColor"
        strokeWidth="1.5"
        strokeLinejoin="round"
      />
    </svg>
  );
}

// The user's own terms: search, add, edit, delete, switch on and off, import from a pasted text.
export function Vocabolario() {
  const t = useT();
  const [voci, setVoci] = useState<VoceVocabolario[]>([]);
  const [caricamento, setCaricamento] = useState(true);
  const [errore, setErrore] = useState<string | null>(null);
  const [moduloAperto, setModuloAperto] = useState(false);
  const [inModifica, setInModifica] = useState<string | null>(null);
  const [valori, setValori] = useState<ValoriModulo>(VALORI_INIZIALI);
  const [importaAperto, setImportaAperto] = useState(false);
  const [testoIncollato, setTestoIncollato] = useState("");
  const [massimo, setMassimo] = useState(50);
  const [suggerimenti, setSuggerimenti] = useState<Candidato[]>([]);
  const [selezione, setSelezione] = useState<string[]>([]);
  const [ricerca, setRicerca] = useState("");

  useEffect(() => {
    let mostrata = true;
    invoke("list_vocabulary")
      .then((vocabolario) => {
        if (mostrata) setVoci(vocabolario.voci);
      })
      .catch((e: unknown) => {
        console.error("Errore nel caricamento del vocabolario:", e);
        if (mostrata) setErrore("Impossibile caricare il vocabolario.");
      })
      .finally(() => {
        if (mostrata) setCaricamento(false);
      });
    return () => {
      mostrata = false;
    };
  }, []);

  const nuovo = () => {
    setValori(VALORI_INIZIALI);
    setInModifica(null);
    setModuloAperto(true);
  };

  const modifica = (voce: VoceVocabolario) => {
    setInModifica(voce.id);
    setValori(valoriDaVoce(voce));
    setModuloAperto(true);
  };

  const salva = async () => {
    const registrata = inModifica === null ? undefined : voci.find((voce) => voce.id === inModifica);
    const campi = campiDaModulo(valori, registrata?.provenienza || "Manuale");
    if (campi === null) {
      setErrore(TERMINE_OBBLIGATORIO);
      return;
    }
    try {
      if (registrata === undefined) {
        const aggiunta = await invoke("add_vocabulary_term", { voce: campi });
        setVoci((correnti) => [...correnti, aggiunta]);
      } else {
        const inviata: VoceVocabolario = { ...registrata, ...campi, id: registrata.id };
        await invoke("update_vocabulary_term", { voce: inviata });
        setVoci((correnti) => correnti.map((voce) => (voce.id === inviata.id ? inviata : voce)));
      }
    } catch (e) {
      console.error("Errore nel salvataggio:", e);
      setErrore(testoErrore(e));
      return;
    }
    setModuloAperto(false);
    setValori(VALORI_INIZIALI);
    setInModifica(null);
    setErrore(null);
  };

  const alterna = (voce: VoceVocabolario) => {
    const attivo = !voce.attivo;
    invoke("set_vocabulary_term_enabled", { id: voce.id, enabled: attivo })
      .then(() => setVoci((correnti) => correnti.map((v) => (v.id === voce.id ? { ...v, attivo } : v))))
      .catch((e: unknown) => {
        console.error("Errore nel cambio stato:", e);
        setErrore("Impossibile aggiornare lo stato della voce.");
      });
  };

  const elimina = async (voce: VoceVocabolario) => {
    let confermato: boolean | null;
    try {
      confermato = await servizio<boolean>("dialogConfirm", {
        title: t.vocabulary.deleteConfirm,
        message: voce.termine,
      });
    } catch (e) {
      // Without an answer from the dialog nothing is deleted.
      console.error("Errore nell'eliminazione:", e);
      return;
    }
    if (confermato !== true) return;
    try {
      await invoke("delete_vocabulary_term", { id: voce.id });
      setVoci((correnti) => correnti.filter((v) => v.id !== voce.id));
    } catch (e) {
      console.error("Errore nell'eliminazione:", e);
      setErrore("Impossibile eliminare la voce.");
    }
  };

  const analizza = () => {
    if (testoIncollato.trim() === "") return;
    invoke("suggest_vocabulary_terms", { text: testoIncollato, max: massimo })
      .then((candidati) => {
        setSuggerimenti(candidati);
        setSelezione([]);
      })
      .catch((e: unknown) => {
        console.error("Errore nell'analisi:", e);
        setErrore("Impossibile analizzare il testo.");
      });
  };

  const spunta = (termine: string) =>
    setSelezione((scelti) => (scelti.includes(termine) ? scelti.filter((s) => s !== termine) : [...scelti, termine]));

  // One call after the other, in the order the suggestions were ticked; the first failure stops.
  const aggiungiSelezionati = async () => {
    const aggiunte: VoceVocabolario[] = [];
    for (const termine of selezione) {
      try {
        aggiunte.push(await invoke("add_vocabulary_term", { voce: voceImportata(termine) }));
      } catch (e) {
        console.error("Errore nell'aggiunta:", e);
        setErrore("Errore durante l'aggiunta dei termini selezionati.");
        return;
      }
    }
    setVoci((correnti) => [...correnti, ...aggiunte]);
    setSelezione([]);
    setSuggerimenti([]);
  };

  if (caricamento) return <section className="schermata-vocabulary" />;

  const elencate = filtra(voci, ricerca);
  const attivi = voci.filter((voce) => voce.attivo).length;
  return (
    <section className="schermata-vocabulary">
      <header className="vocabolario-testa">
        <h1>{t.vocabulary.title}</h1>
        <p className="vocabolario-sottotitolo">{t.vocabulary.subtitle}</p>
        <p className="vocabolario-statistiche">{`${attivi} ${t.vocabulary.activeCount} ${voci.length}`}</p>
      </header>
      {errore !== null && (
        <p className="vocabolario-errore" role="alert">
          {errore}
        </p>
      )}
      <div className="vocabolario-comandi">
        <input
          type="search"
          className="vocabolario-ricerca"
          placeholder={t.vocabulary.search}
          aria-label={t.vocabulary.search}
          value={ricerca}
          onChange={(e) => setRicerca(e.target.value)}
        />
        <button type="button" className="pulsante-primario" onClick={nuovo}>
          <IconaPiu />
          {t.vocabulary.newTerm}
        </button>
        <button type="button" className="pulsante-secondario" onClick={() => setImportaAperto(true)}>
          <IconaCarica />
          {t.vocabulary.import}
        </button>
      </div>
      {elencate.length === 0 ? (
        <div className="vocabolario-vuoto">
          <p>{t.vocabulary.empty}</p>
          <p className="vocabolario-vuoto-nota">{t.vocabulary.emptyHint}</p>
        </div>
      ) : (
        <ul className="vocabolario-elenco">
          {elencate.map((voce) => (
            <li key={voce.id} className={voce.attivo ? "vocabolario-voce" : "vocabolario-voce voce-inattiva"}>
              <div className="vocabolario-voce-testo">
                <strong>{voce.termine}</strong>
                {voce.alias.length > 0 && (
                  <span className="vocabolario-alias">{`Alias: ${voce.alias.join(", ")}`}</span>
                )}
                <span className="vocabolario-dettagli">
                  <span>{`${t.vocabulary.category}: ${voce.categoria}`}</span>
                  <span>{`${t.vocabulary.language}: ${voce.lingua}`}</span>
                  <span>{`${t.vocabulary.priority}: ${voce.priorita}`}</span>
                  <span>{`${t.vocabulary.origin}: ${voce.provenienza}`}</span>
                  <span className="vocabolario-rilevamenti">{`${t.vocabulary.detections}: ${voce.rilevamenti}`}</span>
                </span>
              </div>
              <div className="vocabolario-azioni">
                <label className="vocabolario-spunta">
                  <input type="checkbox" checked={voce.attivo} onChange={() => alterna(voce)} />
                  {t.vocabulary.enabled}
                </label>
                <button
                  type="button"
                  className="bottone-icona"
                  title={t.vocabulary.edit}
                  aria-label={t.vocabulary.edit}
                  onClick={() => modifica(voce)}
                >
                  <IconaMatita />
                </button>
                <button
                  type="button"
                  className="bottone-icona bottone-elimina"
                  title={t.vocabulary.delete}
                  aria-label={t.vocabulary.delete}
                  onClick={() => void elimina(voce)}
                >
                  <IconaCestino />
                </button>
              </div>
            </li>
          ))}
        </ul>
      )}
      {moduloAperto && (
        <ModuloVoce
          valori={valori}
          onCambia={setValori}
          modifica={inModifica !== null}
          errore={errore}
          onSalva={() => void salva()}
          onAnnulla={() => setModuloAperto(false)}
        />
      )}
      {importaAperto && (
        <PannelloImporta
          testo={testoIncollato}
          onTesto={setTestoIncollato}
          massimo={massimo}
          onMassimo={setMassimo}
          suggerimenti={suggerimenti}
          selezione={selezione}
          onSpunta={spunta}
          onAnalizza={analizza}
          onAggiungi={() => void aggiungiSelezionati()}
          onAnnulla={() => setImportaAperto(false)}
        />
      )}
    </section>
  );
}
