// A stand-in for the program behind the page's two channels, for the unit tests: each command or
// service answers through the function given for it (its value, or a rejection with a text), and
// every call is recorded. A command without an answer rejects as the program does.
export type Risposte = Record<string, (args: Record<string, unknown>) => unknown>;

export type Chiamata = { canale: "invoke" | "servizi"; cmd: string; args: Record<string, unknown> };

// Puts `rispondi` behind both channels of the page: every message reaches it with its channel,
// and what it gives (or throws) is the answer (or the rejection). The fake bridges of the tests
// are built on it.
export function sostituisciProgramma(
  rispondi: (canale: Chiamata["canale"], cmd: string, args: Record<string, unknown>) => unknown,
): void {
  // A message in text form ({cmd, testo}) carries its arguments as JSON text and is answered with
  // the result's JSON text, as the program does.
  const canale = (nome: Chiamata["canale"]) => ({
    postMessage: async (messaggio: unknown) => {
      const { cmd, args, testo } = messaggio as { cmd: string; args?: Record<string, unknown>; testo?: string };
      if (typeof testo !== "string") return await rispondi(nome, cmd, args as Record<string, unknown>);
      return JSON.stringify((await rispondi(nome, cmd, JSON.parse(testo))) ?? null);
    },
  });
  window.webkit = { messageHandlers: { invoke: canale("invoke"), servizi: canale("servizi") } };
}

export function collegaPonte(comandi: Risposte = {}, servizi: Risposte = {}): Chiamata[] {
  const chiamate: Chiamata[] = [];
  sostituisciProgramma((canale, cmd, args) => {
    chiamate.push({ canale, cmd, args });
    const risposta = (canale === "invoke" ? comandi : servizi)[cmd];
    if (risposta === undefined) throw new Error(`Command ${cmd} not found`);
    return risposta(args);
  });
  return chiamate;
}

export function scollegaPonte(): void {
  delete window.webkit;
}

// An answer that rejects with the program's text.
export function fallisce(testo: string): () => Promise<never> {
  return () => Promise.reject(new Error(testo));
}
