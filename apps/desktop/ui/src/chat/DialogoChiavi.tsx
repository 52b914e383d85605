// The key dialog: connects a provider by storing its API key, disconnects it by removing the key.
// The key lives only in its field until the back end has answered; it is never logged or stored
// by the page, and the field is emptied once the key is saved. Closing the dialog drops what was
// typed.
import { useRef, useState, type FormEvent } from "react";
import { createPortal } from "react-dom";

import { invoke, testoErrore } from "../bridge/invoke";
import { useDialogo } from "../useDialogo";
import type { StatoFornitore } from "./logica";

type Sezione = { chiave: string; inCorso: boolean; errore: string | null; avviso: string | null };

const SEZIONE_VUOTA: Sezione = { chiave: "", inCorso: false, errore: null, avviso: null };

type Props = {
  stato: StatoFornitore[];
  onChiudi: () => void;
  // A fresh status request of the panel, after a key was saved.
  onAggiornaStato: () => void;
  // The status list the removal answered with.
  onStato: (stato: StatoFornitore[]) => void;
};

export function DialogoChiavi({ stato, onChiudi, onAggiornaStato, onStato }: Props) {
  const [sezioni, impostaSezioni] = useState<Record<string, Sezione>>({});
  const dialogo = useRef<HTMLDivElement>(null);
  const sezione = (codice: string) => sezioni[codice] ?? SEZIONE_VUOTA;
  const aggiorna = (codice: string, modifica: Partial<Sezione>) =>
    impostaSezioni((prima) => ({ ...prima, [codice]: { ...(prima[codice] ?? SEZIONE_VUOTA), ...modifica } }));

  // The first key field, or the close button when every provider is connected.
  useDialogo(dialogo, true, onChiudi, { primo: "input.chiave-campo, .chiavi-piede button" });

  const collega = async (fornitore: string, evento?: FormEvent) => {
    evento?.preventDefault();
    const attuale = sezione(fornitore);
    const chiave = attuale.chiave.trim();
    if (chiave === "" || attuale.inCorso) return;
    aggiorna(fornitore, { inCorso: true, errore: null, avviso: null });
    try {
      const esito = await invoke("ai_salva_chiave", { fornitore, chiave });
      aggiorna(fornitore, { chiave: "", inCorso: false, avviso: esito.avviso ?? "Chiave verificata." });
      onAggiornaStato();
    } catch (errore) {
      aggiorna(fornitore, { inCorso: false, errore: testoErrore(errore) });
    }
  };

  const rimuovi = async (fornitore: string) => {
    if (sezione(fornitore).inCorso) return;
    aggiorna(fornitore, { inCorso: true, errore: null });
    try {
      const lista = await invoke("ai_rimuovi_chiave", { fornitore });
      aggiorna(fornitore, { inCorso: false, avviso: null });
      onStato(lista);
    } catch (errore) {
      aggiorna(fornitore, { inCorso: false, errore: testoErrore(errore) });
    }
  };

  return createPortal(
    <div
      className="chiavi-sfondo"
      onMouseDown={(evento) => {
        if (evento.target === evento.currentTarget) onChiudi();
      }}
    >
      <div ref={dialogo} className="chiavi-dialogo" role="dialog" aria-modal="true" aria-labelledby="chiavi-titolo">
        <h2 id="chiavi-titolo">Collega i tuoi fornitori di intelligenza artificiale</h2>
        <p className="chiavi-spiegazione">
          Le chiavi restano sul tuo computer, cifrate. Mirvessa le usa solo per inviare al fornitore che scegli testo
          già protetto.
        </p>
        {stato.map((fornitore) => {
          const s = sezione(fornitore.codice);
          const idCampo = `chiave-${fornitore.codice}`;
          return (
            <section key={fornitore.codice} className="chiavi-sezione" aria-label={fornitore.nome}>
              <div className="chiavi-intestazione">
                <h3>{fornitore.nome}</h3>
                <span className={fornitore.collegata ? "chiavi-stato collegata" : "chiavi-stato"}>
                  {fornitore.collegata ? "Collegata" : "Non collegata"}
                </span>
              </div>
              {fornitore.collegata ? (
                <div className="chiavi-riga">
                  <p>Chiave salvata. Per sicurezza non viene mai mostrata.</p>
                  <button type="button" disabled={s.inCorso} onClick={() => void rimuovi(fornitore.codice)}>
                    Rimuovi chiave
                  </button>
                </div>
              ) : (
                <form className="chiavi-riga" onSubmit={(evento) => void collega(fornitore.codice, evento)}>
                  <label htmlFor={idCampo}>{`Chiave API di ${fornitore.nome}`}</label>
                  <input
                    id={idCampo}
                    className="chiave-campo"
                    type="password"
                    autoComplete="off"
                    spellCheck={false}
                    autoCorrect="off"
                    autoCapitalize="off"
                    value={s.chiave}
                    onChange={(evento) => aggiorna(fornitore.codice, { chiave: evento.target.value })}
                  />
                  <button type="submit" disabled={s.chiave.trim() === "" || s.inCorso}>
                    {s.inCorso ? "Verifico…" : "Collega"}
                  </button>
                </form>
              )}
              {s.errore !== null ? (
                <p className="chiavi-errore" role="alert">
                  {s.errore}
                </p>
              ) : s.avviso !== null ? (
                <p className="chiavi-avviso">{s.avviso}</p>
              ) : null}
            </section>
          );
        })}
        <div className="chiavi-piede">
          <button type="button" onClick={onChiudi}>
            Chiudi
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
