// A stand-in for the program's two channels in component tests: each command is answered by the
// handler given for it (a handler that throws is a failing command), and every call is recorded.
import { sostituisciProgramma } from "../prova/ponteFinto";

export type Gestore = (args: Record<string, unknown>) => unknown;

export type PonteFinto = {
  chiamate: { canale: string; cmd: string; args: Record<string, unknown> }[];
  // The arguments of every call of `cmd`, in order.
  argomenti(cmd: string): Record<string, unknown>[];
  gestori: Record<string, Gestore>;
};

export function installaPonte(gestori: Record<string, Gestore>, servizi: Record<string, Gestore> = {}): PonteFinto {
  const ponte: PonteFinto = {
    chiamate: [],
    argomenti: (cmd) => ponte.chiamate.filter((c) => c.cmd === cmd).map((c) => c.args),
    gestori,
  };
  sostituisciProgramma((canale, cmd, args) => {
    ponte.chiamate.push({ canale, cmd, args });
    const gestore = (canale === "invoke" ? gestori : servizi)[cmd];
    if (!gestore) throw new Error(`Command ${cmd} not found`);
    return gestore(args);
  });
  return ponte;
}
