// The workspace's state, shared with every part it hosts. `useStatoWorkspace(selettore)` reads
// what the selector picks and re-renders its component only when that changes; `useWorkspace()`
// gives the dispatcher of the reducer and the actions that call the back end, which never change.
import { createContext, useContext, useEffect, useRef, useState, useSyncExternalStore, type ReactNode } from "react";

import { invoke } from "../bridge/invoke";
import { ascoltaTrascinamenti } from "../bridge/shell";
import { useT } from "../i18n/I18nProvider";
import { creaAzioni, PREFISSI, type AzioniWorkspace } from "./azioni";
import { creaDeposito, type Deposito } from "./deposito";
import { riduttore, statoIniziale, type Azione, type StatoWorkspace } from "./stato";

export type ValoreWorkspace = {
  invia: (azione: Azione) => void;
  azioni: AzioniWorkspace;
  // The state as it is now, for a handler that reads it when it runs: reading it does not
  // subscribe the component.
  leggi: () => StatoWorkspace;
};

type Maniglia = { deposito: Deposito<StatoWorkspace, Azione>; valore: ValoreWorkspace };

const ContestoWorkspace = createContext<Maniglia | null>(null);

function useManiglia(): Maniglia {
  const maniglia = useContext(ContestoWorkspace);
  if (maniglia === null) throw new Error("useWorkspace va usato dentro WorkspaceProvider");
  return maniglia;
}

export function useWorkspace(): ValoreWorkspace {
  return useManiglia().valore;
}

// The selector runs on every change of the state; its component re-renders only when the value
// differs from the last one by `uguale` (Object.is by default: a selector that builds an object
// passes `stessiCampi`).
export function useStatoWorkspace<T>(
  selettore: (stato: StatoWorkspace) => T,
  uguale: (prima: T, dopo: T) => boolean = Object.is,
): T {
  const { deposito } = useManiglia();
  const ultimo = useRef<{ stato: StatoWorkspace; selettore: (stato: StatoWorkspace) => T; valore: T } | null>(null);
  const leggi = () => {
    const stato = deposito.leggi();
    const prima = ultimo.current;
    if (prima !== null && prima.stato === stato && prima.selettore === selettore) return prima.valore;
    const nuovo = selettore(stato);
    const valore = prima !== null && uguale(prima.valore, nuovo) ? prima.valore : nuovo;
    ultimo.current = { stato, selettore, valore };
    return valore;
  };
  return useSyncExternalStore(deposito.ascolta, leggi);
}

function scarta(sessionId: string) {
  invoke("discard_session", { sessionId }).catch(() => {});
}

// A superseded session this workspace created is discarded.
function ScartaSessioniSuperate() {
  const { invia, leggi } = useWorkspace();
  const sessionId = useStatoWorkspace((s) => s.protezione.sessionId);
  const precedente = useRef<string | null>(sessionId);
  useEffect(() => {
    const prima = precedente.current;
    precedente.current = sessionId;
    if (prima === null || prima === sessionId) return;
    if (!leggi().protezione.createdSessions.includes(prima)) return;
    invia({ tipo: "sessioneScartata", id: prima });
    scarta(prima);
  }, [sessionId, invia, leggi]);
  return null;
}

export function WorkspaceProvider({ children, iniziale }: { children: ReactNode; iniziale?: StatoWorkspace }) {
  const t = useT();
  const catalogo = useRef(t);
  catalogo.current = t;
  // The store holds the latest state at once, so that an answer arriving between two renders is
  // applied to what the earlier answers left.
  const [maniglia] = useState<Maniglia>(() => {
    const deposito = creaDeposito(riduttore, iniziale ?? statoIniziale);
    const invia = deposito.invia;
    const azioni = creaAzioni({ invia, stato: deposito.leggi, t: () => catalogo.current });
    return { deposito, valore: { invia, azioni, leggi: deposito.leggi } };
  });
  const { deposito, valore } = maniglia;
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
          if (!deposito.leggi().vista.dragActive) invia({ tipo: "trascinamento", attivo: true });
          return;
        }
        invia({ tipo: "trascinamento", attivo: false });
        if (evento.type === "drop" && Array.isArray(evento.paths) && evento.paths.length > 0) {
          valore.azioni.riceviPercorsi(evento.paths);
        }
      }),
    [deposito, invia, valore],
  );

  // Taken down (unmounted, or the page goes away): every session still held is discarded.
  useEffect(() => {
    const scartaTutte = () => {
      const ids = deposito.leggi().protezione.createdSessions;
      invia({ tipo: "sessioniTutteScartate" });
      for (const id of ids) scarta(id);
    };
    window.addEventListener("pagehide", scartaTutte);
    return () => {
      window.removeEventListener("pagehide", scartaTutte);
      scartaTutte();
    };
  }, [deposito, invia]);

  return (
    <ContestoWorkspace.Provider value={maniglia}>
      {children}
      <ScartaSessioniSuperate />
    </ContestoWorkspace.Provider>
  );
}
