// The page's side of the command channel: the only code that posts to the shell's "invoke"
// handler. A command answers with its JSON result or rejects with the Italian text the user reads.
// Names, argument keys and results are typed by the command map (comandi.ts), generated from the
// program's command table.
import type { ArgomentiComandi, NomeComando, RisultatiComandi } from "./comandi";

export type Canale = { postMessage(messaggio: unknown): Promise<unknown> };

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, Canale | undefined> };
  }
}

export const ERRORE_IMPREVISTO = "Errore imprevisto.";

// The shell rejects with an error object whose message is the command's text; anything else
// that reaches here is not a text meant for the user.
export function testoErrore(errore: unknown): string {
  if (typeof errore === "string") return errore;
  if (errore instanceof Error) return errore.message;
  if (typeof errore === "object" && errore !== null && "message" in errore) {
    const messaggio = (errore as { message: unknown }).message;
    if (typeof messaggio === "string") return messaggio;
  }
  return ERRORE_IMPREVISTO;
}

export function canale(nome: string): Canale | undefined {
  return window.webkit?.messageHandlers?.[nome];
}

// Posts {cmd, args} to `nome`; rejects with a string.
export async function posta<T>(nome: string, cmd: string, args: object): Promise<T> {
  const destinatario = canale(nome);
  if (destinatario === undefined) throw "Il canale verso il programma non è disponibile.";
  try {
    return (await destinatario.postMessage({ cmd, args })) as T;
  } catch (errore) {
    throw testoErrore(errore);
  }
}

// A command without arguments may be called without an object.
type ArgomentiDi<K extends NomeComando> = {} extends ArgomentiComandi[K]
  ? [args?: ArgomentiComandi[K]]
  : [args: ArgomentiComandi[K]];

export function invoke<K extends NomeComando>(name: K, ...args: ArgomentiDi<K>): Promise<RisultatiComandi[K]> {
  return posta<RisultatiComandi[K]>("invoke", name, args[0] ?? {});
}

// `invoke` for the commands whose records can run to megabytes: the arguments go as their JSON
// text and the result comes back as its own, which the engine hands across at once; the page
// parses it far quicker than the engine would copy the tree of values, all on the page's thread.
export async function invokeInTesto<K extends NomeComando>(
  name: K,
  ...args: ArgomentiDi<K>
): Promise<RisultatiComandi[K]> {
  const destinatario = canale("invoke");
  if (destinatario === undefined) throw "Il canale verso il programma non è disponibile.";
  let risultato: unknown;
  try {
    risultato = await destinatario.postMessage({ cmd: name, testo: JSON.stringify(args[0] ?? {}) });
  } catch (errore) {
    throw testoErrore(errore);
  }
  return JSON.parse(risultato as string) as RisultatiComandi[K];
}
