// A stand-in for the program behind the page, for the screens' tests: each command and service
// answers through a function of the test, and every call is kept in order.
import { render } from "@testing-library/react";
import type { ReactNode } from "react";

import { I18nProvider } from "../i18n/I18nProvider";
import { sostituisciProgramma } from "../prova/ponteFinto";
import { ThemeProvider } from "../tema/ThemeProvider";

export type Chiamata = { canale: "invoke" | "servizi"; cmd: string; args: Record<string, unknown> };

type Risposta = (args: Record<string, unknown>) => unknown;

// A rejection as the shell gives it: an error whose message is the command's Italian text.
export function fallisce(testo: string): Risposta {
  return () => Promise.reject(new Error(testo));
}

// An answer held back until the test lets it go.
export function inSospeso<T>() {
  let risolvi!: (valore: T) => void;
  let rifiuta!: (errore: Error) => void;
  const promessa = new Promise<T>((ok, ko) => {
    risolvi = ok;
    rifiuta = ko;
  });
  return { promessa, risolvi, rifiuta };
}

export function ponteFinto(risposte: Record<string, Risposta | unknown>) {
  const chiamate: Chiamata[] = [];
  sostituisciProgramma((canale, cmd, args) => {
    chiamate.push({ canale, cmd, args: structuredClone(args) });
    if (!(cmd in risposte)) throw new Error(`Command ${cmd} not found`);
    const risposta = risposte[cmd];
    return typeof risposta === "function" ? (risposta as Risposta)(args) : risposta;
  });
  return {
    chiamate,
    // The calls of one command, by their arguments.
    di: (cmd: string) => chiamate.filter((c) => c.cmd === cmd).map((c) => c.args),
    comandi: () => chiamate.map((c) => c.cmd),
  };
}

export function mostra(schermata: ReactNode) {
  return render(
    <ThemeProvider>
      <I18nProvider>{schermata}</I18nProvider>
    </ThemeProvider>,
  );
}
