// A stand-in for the program's two channels in the chat's tests: each command or service answers
// through its own function (a thrown value becomes the rejection), and every call is recorded.
import { sostituisciProgramma } from "../prova/ponteFinto";

export type Gestore = (args: Record<string, unknown>) => unknown;

export type Chiamata = { cmd: string; args: Record<string, unknown> };

export class PonteFinto {
  comandi: Record<string, Gestore> = {};
  servizi: Record<string, Gestore> = {};
  chiamate: Chiamata[] = [];
  chiamateServizi: Chiamata[] = [];

  constructor() {
    sostituisciProgramma((canale, cmd, args) => {
      (canale === "invoke" ? this.chiamate : this.chiamateServizi).push({ cmd, args });
      const gestore = (canale === "invoke" ? this.comandi : this.servizi)[cmd];
      if (gestore === undefined) throw new Error(`comando ${cmd} non previsto`);
      return gestore(args);
    });
  }

  di(cmd: string): Record<string, unknown>[] {
    return this.chiamate.filter((c) => c.cmd === cmd).map((c) => c.args);
  }

  static stacca(): void {
    delete window.webkit;
  }
}
