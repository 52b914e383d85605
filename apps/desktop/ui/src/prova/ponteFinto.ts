// A stand-in for the program behind the page's two channels, for the unit tests: each command or
// service answers through the function given for it (its value, or a rejection with a text), and
// every call is recorded. A command without an answer rejects as the program does.
export type Risposte = Record<string, (args: Record<string, unknown>) => unknown>;

export type Chiamata = { canale: "invoke" | "servizi"; cmd: string; args: Record<string, unknown> };

export function collegaPonte(comandi: Risposte = {}, servizi: Risposte = {}): Chiamata[] {
  const chiamate: Chiamata[] = [];
  const gestore = (canale: Chiamata["canale"], risposte: Risposte) => ({
    postMessage: async (messaggio: unknown) => {
      const { cmd, args } = messaggio as { cmd: string; args: Record<string, unknown> };
      chiamate.push({ canale, cmd, args });
      const risposta = risposte[cmd];
      if (risposta === undefined) throw new Error(`Command ${cmd} not found`);
      return risposta(args);
    },
  });
  window.webkit = { messageHandlers: { invoke: gestore("invoke", comandi), servizi: gestore("servizi", servizi) } };
  return chiamate;
}

export function scollegaPonte(): void {
  delete window.webkit;
}

// An answer that rejects with the program's text.
export function fallisce(testo: string): () => Promise<never> {
  return () => Promise.reject(new Error(testo));
}
