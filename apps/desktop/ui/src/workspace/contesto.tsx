// The workspace's state, shared with every part it hosts: `useWorkspace()` gives the state, the
// dispatcher of its reducer and the actions that call the back end.
import { createContext, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";

import { invoke } from "../bridge/invoke";
import { ascoltaTrascinamenti } from "../bridge/shell";
import { useT } from "../i18n/I18nProvider";
import { creaAzioni, PREFISSI, type AzioniWorkspace } from "./azioni";
import { riduttore, statoIniziale, type Azione, type StatoWorkspace } from "./stato";

export type ValoreWorkspace = {
  stato: StatoWorkspace;
  invia: (azione: Azione) => void;
  azioni: AzioniWorkspace;
};

const ContestoWorkspace = createContext<ValoreWorkspace | null>(null);

export function useWorkspace(): ValoreWorkspace {
  const valore = useContext(ContestoWorkspace);
  if (valore === null) throw new Error("useWorkspace va usato dentro WorkspaceProvider");
  return valore;
}

function scarta(sessionId: string) {
  invoke("discard_session", { sessionId }).catch(() => {});
}

export function WorkspaceProvider({ children, iniziale }: { children: ReactNode; iniziale?: StatoWorkspace }) {
  const t = useT();
  // The reference holds the latest state at once, so that an answer arriving between two renders
  // is applied to what the earlier answers left.
  const corrente = useRef<StatoWorkspace>(iniziale ?? statoIniziale);
  const [stato, impostaStato] = useState<StatoWorkspace>(corrente.current);
  const catalogo = useRef(t);
  catalogo.current = t;

  const valore = useMemo<Omit<ValoreWorkspace, "stato">>(() => {
    const invia = (azione: Azione) => {
      corrente.current = riduttore(corrente.current, azione);
      impostaStato(corrente.current);
    };
    return { invia, azioni: creaAzioni({ invia, stato: () => corrente.current, t: () => catalogo.current }) };
  }, []);
  const { invia } = valore;

  // Start-up reads, once.
  const letti = useRef(false);
  useEffect(() => {
    if (letti.current) return;
    letti.current = true;
    invoke("list_dictionaries")
      .then((elenco) => {
        const nomi: Record<string, string> = {};
        for (const d of Array.isArray(elenco) ? elenco : []) nomi[d.id] = d.name;
        invia({ tipo: "dizionari", nomi });
      })
      .catch(() => {});
    invoke("list_vocabulary")
      .then((vocabolario) => {
        const voci = Array.isArray(vocabolario?.voci) ? vocabolario.voci : [];
        invia({ tipo: "vocabolario", termini: voci.map((v) => v.termine) });
      })
      .catch((errore) => console.error(PREFISSI.vocabolario, errore));
  }, [invia]);

  // Files dragged over the window.
  useEffect(
    () =>
      ascoltaTrascinamenti((evento) => {
        if (evento.type === "enter" || evento.type === "over") {
          if (!corrente.current.dragActive) invia({ tipo: "trascinamento", attivo: true });
          return;
        }
        invia({ tipo: "trascinamento", attivo: false });
        if (evento.type === "drop" && Array.isArray(evento.paths) && evento.paths.length > 0) {
          valore.azioni.riceviPercorsi(evento.paths);
        }
      }),
    [invia, valore],
  );

  // A superseded session this workspace created is discarded.
  const sessionePrecedente = useRef<string | null>(stato.sessionId);
  useEffect(() => {
    const prima = sessionePrecedente.current;
    sessionePrecedente.current = stato.sessionId;
    if (prima === null || prima === stato.sessionId) return;
    if (!corrente.current.createdSessions.includes(prima)) return;
    invia({ tipo: "sessioneScartata", id: prima });
    scarta(prima);
  }, [stato.sessionId, invia]);

  // Taken down (unmounted, or the page goes away): every session still held is discarded.
  useEffect(() => {
    const scartaTutte = () => {
      const ids = corrente.current.createdSessions;
      corrente.current = { ...corrente.current, createdSessions: [] };
      for (const id of ids) scarta(id);
    };
    const allaChiusura = () => {
      scartaTutte();
      impostaStato(corrente.current);
    };
    window.addEventListener("pagehide", allaChiusura);
    return () => {
      window.removeEventListener("pagehide", allaChiusura);
      scartaTutte();
    };
  }, []);

  const completo = useMemo<ValoreWorkspace>(() => ({ ...valore, stato }), [valore, stato]);
  return <ContestoWorkspace.Provider value={completo}>{children}</ContestoWorkspace.Provider>;
}
