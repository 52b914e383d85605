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
  riduttoreChat,
  salvaSelezione,
  statoDiControllo,
  statoInizialeChat,
  testoDelFallimento,
  tokenDistinti,
  type AzioneChat,
  type ElencoModelli,
  type StatoChat,
  type StatoFornitore,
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

export const DURATA_ESITO_COPIA_MS = 2_500;

// The panel's state behind its reducer. The reference holds the latest state at once: a second
// Enter before the next render finds the panel busy, and an answer reads what the earlier
// answers left.
function useStatoChat(mappingCifrato: string | null) {
  const corrente = useRef<StatoChat | null>(null);
  if (corrente.current === null) corrente.current = statoInizialeChat(mappingCifrato);
  const [stato, impostaStato] = useState<StatoChat>(corrente.current);
  const cambia = useCallback((azione: AzioneChat) => {
    corrente.current = riduttoreChat(corrente.current as StatoChat, azione);
    impostaStato(corrente.current);
  }, []);
  const ora = useCallback(() => corrente.current as StatoChat, []);
  return { stato, cambia, ora };
}

export function PannelloChat({
  documentoProtetto,
  sessionId,
  mappingCifrato,
  puoUscire,
  motivoBlocco,
  onMappingAggiornato,
}: PropsPannelloChat) {
  const { stato, cambia, ora } = useStatoChat(mappingCifrato);
  const {
    fornitori,
    erroreStato,
    fornitore,
    elenco,
    modello,
    voci,
    bozza,
    occupato,
    erroreInvio,
    conferma,
    vista,
    valori,
    mapping,
    dialogoAperto,
    esitiCopia,
    esitiSalvataggio,
    salvataggioInCorso,
  } = stato;

  const campo = useRef<HTMLTextAreaElement>(null);
  const registro = useRef<HTMLDivElement>(null);
  const timerCopia = useRef(new Map<string, ReturnType<typeof setTimeout>>());

  const c = condizioni({
    documentoProtetto,
    sessionId,
    mappingCifrato: mapping,
    puoUscire,
    motivoBlocco,
    statoArrivato: fornitori !== null,
    fornitore,
  });
  const avviso = avvisoPrincipale(c, motivoBlocco);

  const statoDalDialogo = useCallback(
    (lista: StatoFornitore[]) => cambia({ tipo: "statoCambiato", lista, salvato: leggiSelezione().fornitore }),
    [cambia],
  );

  const aggiornaStato = useCallback(() => {
    invoke("ai_stato").then(
      (lista) => cambia({ tipo: "statoLetto", lista, salvato: leggiSelezione().fornitore }),
      (errore) => {
        const testo = testoErrore(errore);
        console.error("Stato dei fornitori AI non letto:", testo);
        cambia({ tipo: "statoNonLetto", errore: testo, salvato: leggiSelezione().fornitore });
      },
    );
  }, [cambia]);

  useEffect(aggiornaStato, [aggiornaStato]);

  // The model list follows the selected provider; a reply for a provider no longer selected is
  // dropped.
  useEffect(() => {
    cambia({ tipo: "modelliInAttesa" });
    if (fornitore === null) return;
    let attuale = true;
    const arrivati = (nuovo: ElencoModelli) => {
      if (!attuale) return;
      cambia({ tipo: "modelliArrivati", fornitore, elenco: nuovo, salvata: leggiSelezione() });
    };
    invoke("ai_modelli", { fornitore }).then(arrivati, (errore) => {
      const predefiniti = ora().fornitori?.find((f) => f.codice === fornitore)?.modelli_predefiniti ?? [];
      arrivati({ modelli: [...predefiniti], origine: "predefiniti", avviso: testoErrore(errore) });
    });
    return () => {
      attuale = false;
    };
  }, [fornitore, cambia, ora]);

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
      cambia({ tipo: "valoriLetti", valori: new Map(coppie.filter((coppia) => coppia !== null)) });
    });
    return () => {
      attuale = false;
    };
  }, [vista, voci, sessionId, mapping, cambia]);

  useEffect(() => {
    const elemento = registro.current;
    if (elemento) elemento.scrollTop = elemento.scrollHeight;
  }, [voci, occupato]);

  useEffect(() => {
    const timer = timerCopia.current;
    return () => timer.forEach((id) => clearTimeout(id));
  }, []);

  const invia = async (confermato?: string) => {
    const prima = ora();
    const testo = prima.bozza;
    if (testo.trim() === "" || prima.occupato || c.composerDisabilitato) return;
    if (prima.fornitore === null) {
      cambia({ tipo: "dialogo", aperto: true });
      return;
    }
    cambia({ tipo: "invioIniziato" });
    try {
      const rilevati = await invoke("detect_entities", { text: testo });
      const estensione = await invoke("estendi_protezione", {
        testo,
        entita: rilevati.entities,
        mappingCifrato: prima.mapping ?? "",
      });
      const protetto = estensione.testo_protetto;
      const sintesi = await invoke("scan_leak", { protectedText: protetto });
      if (statoDiControllo(sintesi) !== "sicuro") {
        cambia({ tipo: "invioBloccato" });
        return;
      }
      const motivo = motivoRevisione(sintesi);
      if (motivo !== null) {
        if (confermato !== protetto) {
          cambia({
            tipo: "confermaRichiesta",
            conferma: { testo: protetto, argomenti: sintesi?.argomenti_particolari ?? [], motivo },
          });
          return;
        }
        await invoke("conferma_revisione_argomenti", { protectedText: protetto });
      }
      const risposta = await invoke("ai_invia", {
        richiesta: {
          fornitore: prima.fornitore,
          modello: prima.modello,
          documento_protetto: documentoProtetto,
          storico: prima.voci.map((voce) => ({ ruolo: voce.ruolo, testo: voce.testoProtetto })),
          messaggio_protetto: protetto,
        },
      });
      cambia({
        tipo: "scambioRiuscito",
        domanda: protetto,
        risposta: risposta.testo_protetto,
        mapping: estensione.mapping_cifrato,
      });
      campo.current?.focus();
      if (estensione.mapping_cifrato !== prima.mapping) onMappingAggiornato(estensione.mapping_cifrato);
    } catch (errore) {
      const messaggio = testoErrore(errore);
      console.error("Messaggio non inviato:", messaggio);
      cambia({ tipo: "invioFallito", messaggio });
    } finally {
      cambia({ tipo: "invioFinito" });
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
    cambia({ tipo: "fornitoreScelto", codice });
  };

  const scegliModelloUtente = (id: string) => {
    if (fornitore !== null) salvaSelezione({ fornitore, modello: id });
    cambia({ tipo: "modelloScelto", modello: id });
  };

  const testoNellaVista = (voce: Voce) => (vista === "locale" ? conValori(voce.testoProtetto, valori) : voce.testoProtetto);

  const copia = async (voce: Voce) => {
    let esito = "Copiato";
    try {
      await copiaNegliAppunti(testoNellaVista(voce));
    } catch {
      esito = "Non riesco a copiare";
    }
    cambia({ tipo: "esitoCopia", id: voce.id, testo: esito });
    const timer = timerCopia.current;
    const precedente = timer.get(voce.id);
    if (precedente !== undefined) clearTimeout(precedente);
    timer.set(
      voce.id,
      setTimeout(() => {
        timer.delete(voce.id);
        cambia({ tipo: "esitoCopiaScaduto", id: voce.id });
      }, DURATA_ESITO_COPIA_MS),
    );
  };

  const salva = async (voce: Voce) => {
    const esito = (testo: string) => cambia({ tipo: "esitoSalvataggio", id: voce.id, testo });
    if (!sessionId || !mapping) {
      esito("Non riesco a rimettere i dati veri: manca il mapping.");
      return;
    }
    cambia({ tipo: "salvataggioIniziato" });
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
      cambia({ tipo: "salvataggioFinito" });
    }
  };

  const connessi = collegati(fornitori);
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
        <button type="button" className="chat-chiavi" onClick={() => cambia({ tipo: "dialogo", aperto: true })}>
          Chiavi API
        </button>
      </div>

      <div className="chat-comandi">
        <div className="chat-vista" role="group" aria-label="Come vuoi vedere la conversazione">
          <button
            type="button"
            aria-pressed={vista === "anonima"}
            onClick={() => cambia({ tipo: "vista", vista: "anonima" })}
          >
            Dati protetti
          </button>
          <button
            type="button"
            aria-pressed={vista === "locale"}
            disabled={c.datiVeriNonDisponibili}
            title={c.datiVeriNonDisponibili ? "Nessun mapping disponibile per questo documento" : undefined}
            onClick={() => cambia({ tipo: "vista", vista: "locale" })}
          >
            Dati veri
          </button>
        </div>
        <button type="button" onClick={() => cambia({ tipo: "nuovaConversazione" })}>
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
            <button type="button" onClick={() => cambia({ tipo: "dialogo", aperto: true })}>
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

          {erroreInvio !== null ? (
            <p className={`chat-errore-invio ${erroreInvio.tipo}`} role="alert">
              {erroreInvio.testo}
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
                cambia({ tipo: "bozza", testo: evento.target.value });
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
          stato={fornitori ?? []}
          onChiudi={() => cambia({ tipo: "dialogo", aperto: false })}
          onAggiornaStato={aggiornaStato}
          onStato={statoDalDialogo}
        />
      ) : null}
    </div>
  );
}
