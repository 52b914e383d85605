// The shell's own services (window buttons, dialogs, addresses, clipboard) through its "servizi"
// handler, and the file drops the shell reports while files are dragged over the window.
import { posta } from "./invoke";

export function servizio<T = null>(nome: string, args: object = {}): Promise<T> {
  return posta<T>("servizi", nome, args);
}

export type EventoTrascinamento =
  | { type: "enter" }
  | { type: "over" }
  | { type: "drop"; paths: string[] }
  | { type: "leave" };

type Ascoltatore = (evento: EventoTrascinamento) => void;

const ascoltatori = new Set<Ascoltatore>();

declare global {
  interface Window {
    // The one entry point the shell calls for every drag event over the window.
    __mirvessaTrascinamento?: (evento: EventoTrascinamento) => void;
  }
}

function ricevi(evento: EventoTrascinamento): void {
  for (const ascoltatore of [...ascoltatori]) ascoltatore(evento);
}

// Calls `ascoltatore` with each drag event until the returned function is called.
export function ascoltaTrascinamenti(ascoltatore: Ascoltatore): () => void {
  window.__mirvessaTrascinamento = ricevi;
  ascoltatori.add(ascoltatore);
  return () => {
    ascoltatori.delete(ascoltatore);
  };
}

export const finestra = {
  minimizza: () => servizio("windowMinimise"),
  alternaMassimizzata: () => servizio("windowToggleMaximise"),
  chiudi: () => servizio("windowClose"),
  iniziaTrascinamento: () => servizio("windowStartDrag"),
};

export const copiaNegliAppunti = (text: string) => servizio("clipboardWriteText", { text });

export const apriUrl = (url: string) => servizio("openUrl", { url });
export const mostraFile = (path: string) => servizio("revealFile", { path });
