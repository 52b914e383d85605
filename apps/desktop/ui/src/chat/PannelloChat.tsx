// The chat panel of the workspace's "Chat AI" tab: a conversation about the protected document
// with one of the user's AI providers. Every draft is protected in the document's session, must
// pass the final check and, when a re-reading is required, the user's confirmation before it
// leaves; answers come back with placeholders, which a local view shows with the real values.
// The workspace creates the panel afresh for every protection session.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from "react";

import { invoke, testoErrore } from "../bridge/invoke";
import { copiaNegliAppunti } from "../bridge/shell";
import { FILTRI_DAL_NOME, salvaTestoComeFile } from "../salvaTesto";
import "./chat.css";
import { DialogoChiavi } from "./DialogoChiavi";
import {
  avvisoPrincipale,
  collegati,
  condizioni,
  conValori,
  esitoDelSalvataggio,
  leggiSelezione,
  motivoRevisione,
  salvaSelezione,
  scegliFornitore,
  scegliModello,
  statoDiControllo,
  TESTO_BLOCCATO,
  testoDelFallimento,
  tokenDistinti,
  type ElencoModelli,
  type MotivoRevisione,
  type StatoFornitore,
  type Vista,
  type Voce,
} from "./logica";
import { Risposta, TestoConChip } from "./Testo";

export type PropsPannelloChat = {
  documentoProtetto: string;
  sessionId: string | null;
  mappingCifrato: string | null;
  puoUscire: boolean;
  motivoBlocco: string | null;
  onMappingAggiornato: (mapping: string) => void;
};

type ErroreBox = { tipo: "bloccato" | "errore"; testo: string };
type Conferma = { testo: string; argomenti: string[]; motivo: MotivoRevisione };

export const DURATA_ESITO_COPIA_MS = 2_500;

export function PannelloChat({
  documentoProtetto,
  sessionId,
  mappingCifrato,
  puoUscire,
  motivoBlocco,
  onMappingAggiornato,
}: PropsPannelloChat) {
  const [stato, impostaStato] = useState<StatoFornitore[] | null>(null);
  const [erroreStato, impostaErroreStato] = useState<string | null>(null);
  const [fornitore, impostaFornitore] = useState<string | null>(null);
  const [elenco, impostaElenco] = useState<ElencoModelli | null>(null);
  const [modello, impostaModello] = useState("");
  const [voci, impostaVoci] = useState<Voce[]>([]);
  const [bozza, impostaBozza] = useState("");
  const [occupato, impostaOccupato] = useState(false);
  const [erroreBox, impostaErroreBox] = useState<ErroreBox | null>(null);
  const [conferma, impostaConferma] = useState<Conferma | null>(null);
  const [vista, impostaVista] = useState<Vista>("anonima");
  const [valori, impostaValori] = useState<ReadonlyMap<string, string>>(new Map());
  const [mapping, impostaMapping] = useState<string | null>(mappingCifrato);
  const [dialogoAperto, impostaDialogoAperto] = useState(false);
  const [esitiCopia, impostaEsitiCopia] = useState<Record<string, string>>({});
  const [esitiSalvataggio, impostaEsitiSalvataggio] = useState<Record<string, string>>({});
  const [salvataggioInCorso, impostaSalvataggioInCorso] = useState(false);

  const contatore = useRef(0);
  const occupatoOra = useRef(false);
  const statoOra = useRef<StatoFornitore[] | null>(null);
  const campo = useRef<HTMLTextAreaElement>(null);
  const registro = useRef<HTMLDivElement>(null);
  const timerCopia = useRef(new Map<string, ReturnType<typeof setTimeout>>());

  const c = condizioni({
    documentoProtetto,
    sessionId,
    mappingCifrato: mapping,
    puoUscire,
    motivoBlocco,
    statoArrivato: stato !== null,
    fornitore,
  });
  const avviso = avvisoPrincipale(c, motivoBlocco);

  const applicaStato = useCallback((lista: StatoFornitore[]) => {
    statoOra.current = lista;
    impostaStato(lista);
    impostaFornitore((prima) => scegliFornitore(lista, prima, leggiSelezione().fornitore));
  }, []);

  const aggiornaStato = useCallback(() => {
    invoke("ai_stato").then(
      (lista) => {
        impostaErroreStato(null);
        applicaStato(lista);
      },
      (errore) => {
        const testo = testoErrore(errore);
        console.error("Stato dei fornitori AI non letto:", testo);
        impostaErroreStato(testo);
        applicaStato([]);
      },
    );
  }, [applicaStato]);

  useEffect(aggiornaStato, [aggiornaStato]);

  // The model list follows the selected provider; a reply for a provider no longer selected is
  // dropped.
  useEffect(() => {
    impostaElenco(null);
    impostaModello("");
    if (fornitore === null) return;
    let attuale = true;
    const applica = (nuovo: ElencoModelli) => {
      if (!attuale) return;
      impostaElenco(nuovo);
      impostaModello(scegliModello(nuovo.modelli, fornitore, leggiSelezione()));
    };
    invoke("ai_modelli", { fornitore }).then(applica, (errore) => {
      const predefiniti = statoOra.current?.find((f) => f.codice === fornitore)?.modelli_predefiniti ?? [];
      applica({ modelli: [...predefiniti], origine: "predefiniti", avviso: testoErrore(errore) });
    });
    return () => {
      attuale = false;
    };
  }, [fornitore]);

  // The real-data view asks the session for the value of every token of the conversation.
  useEffect(() => {
    if (vista !== "locale" || !sessionId || !mapping) return;
    let attuale = true;
    const tokens = tokenDistinti(voci.map((voce) => voce.testoProtetto));
    void Promise.all(
      tokens.map((token) =>
        invoke("restore_response", { responseText: token, sessionId, mappingCifrato: mapping }).then(
          (risposta) =>
            risposta.status === "ok" && typeof risposta.restored_text === "string" && risposta.restored_text !== token
              ? ([token, risposta.restored_text] as const)
              : null,
          () => null,
        ),
      ),
    ).then((coppie) => {
      if (!attuale) return;
      impostaValori(new Map(coppie.filter((coppia) => coppia !== null)));
    });
    return () => {
      attuale = false;
    };
  }, [vista, voci, sessionId, mapping]);

  useEffect(() => {
    const elemento = registro.current;
    if (elemento) elemento.scrollTop = elemento.scrollHeight;
  }, [voci, occupato]);

  useEffect(() => {
    const timer = timerCopia.current;
    return () => timer.forEach((id) => clearTimeout(id));
  }, []);

  const invia = async (confermato?: string) => {
    const testo = bozza;
    if (testo.trim() === "" || occupatoOra.current || c.composerDisabilitato) return;
    if (fornitore === null) {
      impostaDialogoAperto(true);
      return;
    }
    impostaErroreBox(null);
    impostaConferma(null);
    occupatoOra.current = true;
    impostaOccupato(true);
    try {
      const rilevati = await invoke("detect_entities", { text: testo });
      const estensione = await invoke("estendi_protezione", {
        testo,
        entita: rilevati.entities,
        mappingCifrato: mapping ?? "",
      });
      const protetto = estensione.testo_protetto;
      const sintesi = await invoke("scan_leak", { protectedText: protetto });
      if (statoDiControllo(sintesi) !== "sicuro") {
        impostaErroreBox({ tipo: "bloccato", testo: TESTO_BLOCCATO });
        return;
      }
      const motivo = motivoRevisione(sintesi);
      if (motivo !== null) {
        if (confermato !== protetto) {
          impostaConferma({ testo: protetto, argomenti: sintesi?.argomenti_particolari ?? [], motivo });
          return;
        }
        await invoke("conferma_revisione_argomenti", { protectedText: protetto });
      }
      const risposta = await invoke("ai_invia", {
        richiesta: {
          fornitore,
          modello,
          documento_protetto: documentoProtetto,
          storico: voci.map((voce) => ({ ruolo: voce.ruolo, testo: voce.testoProtetto })),
          messaggio_protetto: protetto,
        },
      });
      const domanda: Voce = { id: `voce-${++contatore.current}`, ruolo: "utente", testoProtetto: protetto };
      const replica: Voce = {
        id: `voce-${++contatore.current}`,
        ruolo: "assistente",
        testoProtetto: risposta.testo_protetto,
      };
      impostaVoci((prima) => [...prima, domanda, replica]);
      impostaBozza("");
      campo.current?.focus();
      if (estensione.mapping_cifrato !== mapping) {
        impostaMapping(estensione.mapping_cifrato);
        onMappingAggiornato(estensione.mapping_cifrato);
      }
    } catch (errore) {
      const messaggio = testoErrore(errore);
      console.error("Messaggio non inviato:", messaggio);
      impostaErroreBox({ tipo: "errore", testo: messaggio });
    } finally {
      occupatoOra.current = false;
      impostaOccupato(false);
    }
  };

  const tastoNelCampo = (evento: KeyboardEvent<HTMLTextAreaElement>) => {
    if (evento.key === "Enter" && !evento.shiftKey && !evento.nativeEvent.isComposing) {
      evento.preventDefault();
      void invia();
    }
  };

  const scegliFornitoreUtente = (codice: string) => {
    salvaSelezione({ fornitore: codice });
    impostaFornitore(codice);
  };

  const scegliModelloUtente = (id: string) => {
    if (fornitore !== null) salvaSelezione({ fornitore, modello: id });
    impostaModello(id);
  };

  const nuovaConversazione = () => {
    impostaVoci([]);
    impostaValori(new Map());
    impostaErroreBox(null);
    impostaConferma(null);
    impostaVista("anonima");
    impostaEsitiCopia({});
    impostaEsitiSalvataggio({});
  };

  const testoNellaVista = (voce: Voce) => (vista === "locale" ? conValori(voce.testoProtetto, valori) : voce.testoProtetto);

  const copia = async (voce: Voce) => {
    let esito = "Copiato";
    try {
      await copiaNegliAppunti(testoNellaVista(voce));
    } catch {
      esito = "Non riesco a copiare";
    }
    impostaEsitiCopia((prima) => ({ ...prima, [voce.id]: esito }));
    const timer = timerCopia.current;
    const precedente = timer.get(voce.id);
    if (precedente !== undefined) clearTimeout(precedente);
    timer.set(
      voce.id,
      setTimeout(() => {
        timer.delete(voce.id);
        impostaEsitiCopia((prima) => {
          const resto = { ...prima };
          delete resto[voce.id];
          return resto;
        });
      }, DURATA_ESITO_COPIA_MS),
    );
  };

  const salva = async (voce: Voce) => {
    const esito = (testo: string) => impostaEsitiSalvataggio((prima) => ({ ...prima, [voce.id]: testo }));
    if (!sessionId || !mapping) {
      esito("Non riesco a rimettere i dati veri: manca il mapping.");
      return;
    }
    impostaSalvataggioInCorso(true);
    try {
      const ripristino = await invoke("restore_response", {
        responseText: voce.testoProtetto,
        sessionId,
        mappingCifrato: mapping,
      });
      if (ripristino.status !== "ok") {
        esito("Non riesco a rimettere i dati veri: il mapping non si apre su questo computer.");
        return;
      }
      const salvataggio = await salvaTestoComeFile({
        testo: ripristino.restored_text ?? "",
        titolo: "Risposta",
        dialogo: { defaultPath: "risposta.docx", filters: FILTRI_DAL_NOME },
      });
      esito(esitoDelSalvataggio(salvataggio));
    } catch (errore) {
      esito(testoDelFallimento(errore));
    } finally {
      impostaSalvataggioInCorso(false);
    }
  };

  const connessi = collegati(stato);
  const listaModelli = elenco?.modelli ?? [];
  const datiVeriOfferti = !c.datiVeriNonDisponibili && !c.documentoVuoto && !c.chatChiusa;
  const pulsanteInviaDisabilitato = c.composerDisabilitato || occupato || bozza.trim() === "";

  return (
    <div className="chat-pannello">
      <div className="chat-intestazione">
        <label className="chat-scelta">
          <span>Fornitore</span>
          <select
            value={fornitore ?? ""}
            disabled={connessi.length === 0}
            onChange={(evento) => scegliFornitoreUtente(evento.target.value)}
          >
            {connessi.length === 0 ? (
              <option value="">Nessun fornitore</option>
            ) : (
              connessi.map((f) => (
                <option key={f.codice} value={f.codice}>
                  {f.nome}
                </option>
              ))
            )}
          </select>
        </label>
        <label className="chat-scelta">
          <span>Modello</span>
          <select
            value={modello}
            disabled={listaModelli.length === 0}
            onChange={(evento) => scegliModelloUtente(evento.target.value)}
          >
            {listaModelli.map((m) => (
              <option key={m} value={m}>
                {m}
              </option>
            ))}
          </select>
        </label>
        <button type="button" className="chat-chiavi" onClick={() => impostaDialogoAperto(true)}>
          Chiavi API
        </button>
      </div>

      <div className="chat-comandi">
        <div className="chat-vista" role="group" aria-label="Come vuoi vedere la conversazione">
          <button type="button" aria-pressed={vista === "anonima"} onClick={() => impostaVista("anonima")}>
            Dati protetti
          </button>
          <button
            type="button"
            aria-pressed={vista === "locale"}
            disabled={c.datiVeriNonDisponibili}
            title={c.datiVeriNonDisponibili ? "Nessun mapping disponibile per questo documento" : undefined}
            onClick={() => impostaVista("locale")}
          >
            Dati veri
          </button>
        </div>
        <button type="button" onClick={nuovaConversazione}>
          Nuova conversazione
        </button>
      </div>

      <p className="chat-nota">
        Al fornitore arriva solo testo già protetto, con segnaposto al posto dei dati personali. I dati veri restano sul
        tuo computer.
      </p>
      {elenco?.avviso ? <p className="chat-nota chat-nota-modelli">{elenco.avviso}</p> : null}
      {vista === "locale" ? (
        <p className="chat-nota chat-nota-locale">I dati veri si vedono solo qui, sul tuo computer. Non sono mai stati inviati.</p>
      ) : null}
      {erroreStato !== null ? (
        <p className="chat-errore" role="alert">
          {erroreStato}
        </p>
      ) : null}

      {avviso !== null ? (
        <div className="chat-avviso">
          <p>{avviso}</p>
          {!c.documentoVuoto && !c.chatChiusa && !c.irreversibile && c.chiaviMancanti ? (
            <button type="button" onClick={() => impostaDialogoAperto(true)}>
              Collega le chiavi API
            </button>
          ) : null}
        </div>
      ) : null}

      {c.documentoVuoto ? null : (
        <>
          <div ref={registro} className="chat-registro" role="log" aria-label="Conversazione">
            {voci.map((voce) => (
              <div key={voce.id} id={voce.id} className={`chat-voce ${voce.ruolo}`}>
                <div className="chat-bolla">
                  <span className="solo-lettori">{voce.ruolo === "utente" ? "Tu:" : "Assistente:"}</span>
                  {voce.ruolo === "utente" ? (
                    <p className="chat-testo-utente">
                      <TestoConChip testo={voce.testoProtetto} vista={vista} valori={valori} />
                    </p>
                  ) : (
                    <Risposta testo={voce.testoProtetto} vista={vista} valori={valori} />
                  )}
                </div>
                {voce.ruolo === "assistente" ? (
                  <div className="chat-azioni">
                    <button type="button" onClick={() => void copia(voce)}>
                      Copia
                    </button>
                    {datiVeriOfferti ? (
                      <button type="button" disabled={salvataggioInCorso} onClick={() => void salva(voce)}>
                        Salva con i miei dati…
                      </button>
                    ) : null}
                    {esitiCopia[voce.id] !== undefined ? (
                      <span className="chat-esito-copia">{esitiCopia[voce.id]}</span>
                    ) : null}
                  </div>
                ) : null}
                {esitiSalvataggio[voce.id] !== undefined ? (
                  <p className="chat-esito-salvataggio" role="status">
                    {esitiSalvataggio[voce.id]}
                  </p>
                ) : null}
              </div>
            ))}
            {occupato ? <p className="chat-in-corso">Sto elaborando…</p> : null}
          </div>

          {erroreBox !== null ? (
            <p className={`chat-errore-invio ${erroreBox.tipo}`} role="alert">
              {erroreBox.testo}
            </p>
          ) : null}

          {conferma !== null ? (
            <div className="chat-conferma" role="status">
              {conferma.motivo === "argomenti" ? (
                <>
                  <p className="chat-conferma-titolo">
                    {`Il messaggio parla ancora di argomenti delicati (${conferma.argomenti.join(", ")}): non l'ho inviato.`}
                  </p>
                  <p>
                    Il motore non riconosce tutti i modi di scrivere un dato sanitario, religioso o giudiziario: rileggi il
                    messaggio protetto qui sotto prima che parta. Se rivela ancora qualcosa, correggi la bozza.
                  </p>
                </>
              ) : (
                <>
                  <p className="chat-conferma-titolo">
                    Rileggi il messaggio protetto prima che parta: il riconoscimento automatico può non vedere tutto.
                  </p>
                  <p>
                    Un nome, una data o un documento estero possono restare in chiaro senza che il controllo se ne
                    accorga. Se qui sotto vedi ancora un dato personale, correggi la bozza.
                  </p>
                </>
              )}
              <blockquote className="chat-citazione">
                <TestoConChip testo={conferma.testo} vista="anonima" valori={valori} />
              </blockquote>
              <button
                type="button"
                disabled={occupato || c.composerDisabilitato}
                onClick={() => void invia(conferma.testo)}
              >
                {conferma.motivo === "argomenti"
                  ? "Ho riletto il messaggio protetto: nessun dato di categoria particolare è rimasto in chiaro. Invia"
                  : "Ho riletto il messaggio protetto: nessun dato personale è rimasto in chiaro. Invia"}
              </button>
            </div>
          ) : null}

          <form
            className="chat-composer"
            onSubmit={(evento) => {
              evento.preventDefault();
              void invia();
            }}
          >
            <label htmlFor="chat-bozza" className="solo-lettori">
              Scrivi un messaggio
            </label>
            <textarea
              id="chat-bozza"
              ref={campo}
              rows={2}
              value={bozza}
              disabled={c.composerDisabilitato}
              placeholder="Fai domande usando il testo anonimizzato. I nomi e i dati personali che scrivi vengono protetti prima dell'invio."
              onChange={(evento) => {
                impostaBozza(evento.target.value);
                impostaConferma(null);
              }}
              onKeyDown={tastoNelCampo}
            />
            <button type="submit" disabled={pulsanteInviaDisabilitato}>
              {c.chiaviMancanti ? "Collega le chiavi API" : "Invia"}
            </button>
          </form>
        </>
      )}

      {dialogoAperto ? (
        <DialogoChiavi
          stato={stato ?? []}
          onChiudi={() => impostaDialogoAperto(false)}
          onAggiornaStato={aggiornaStato}
          onStato={applicaStato}
        />
      ) : null}
    </div>
  );
}
