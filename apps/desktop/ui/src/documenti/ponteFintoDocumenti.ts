// A stand-in for the program behind the page, for component tests: every command and shell
// service is answered by the table given, and every call is recorded in order.
import { sostituisciProgramma } from "../prova/ponteFinto";

export type Chiamata = { canale: "invoke" | "servizi"; cmd: string; args: Record<string, unknown> };

type Risponditore = (args: Record<string, unknown>) => unknown;

export function ponteFinto(risposte: Record<string, Risponditore | unknown>) {
  const chiamate: Chiamata[] = [];
  sostituisciProgramma((canale, cmd, args) => {
    // A copy, as the program receives it: later changes of the page's objects do not show.
    chiamate.push({ canale, cmd, args: JSON.parse(JSON.stringify(args)) });
    if (!(cmd in risposte)) throw new Error(`Command ${cmd} not found`);
    const risposta = risposte[cmd];
    return typeof risposta === "function" ? (risposta as Risponditore)(args) : risposta;
  });
  return {
    chiamate,
    di: (cmd: string) => chiamate.filter((c) => c.cmd === cmd),
    risposte,
  };
}

export function scollega() {
  delete window.webkit;
}
