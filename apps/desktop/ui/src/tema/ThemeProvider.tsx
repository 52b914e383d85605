import { createContext, useContext, useEffect, useLayoutEffect, useMemo, useState, type ReactNode } from "react";

import { CHIAVI, leggi, scrivi } from "../memoriaLocale";

export type PreferenzaTema = "light" | "auto" | "dark";
export type Tema = "light" | "dark";

type ValoreTema = { preference: PreferenzaTema; resolvedTheme: Tema; setPreference: (p: PreferenzaTema) => void };

const ContestoTema = createContext<ValoreTema | null>(null);

const DOMANDA_CHIARO = "(prefers-color-scheme: light)";

function preferenzaSalvata(): PreferenzaTema {
  const valore = leggi(CHIAVI.tema);
  return valore === "light" || valore === "dark" || valore === "auto" ? valore : "auto";
}

function sistemaChiaro(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(DOMANDA_CHIARO).matches;
}

export function ThemeProvider({ children }: { children: ReactNode }) {
  const [preference, impostaPreferenza] = useState<PreferenzaTema>(preferenzaSalvata);
  const [chiaroDiSistema, impostaChiaroDiSistema] = useState<boolean>(sistemaChiaro);

  // The system's preference is followed only while "auto" holds.
  useEffect(() => {
    if (preference !== "auto" || typeof window.matchMedia !== "function") return;
    const domanda = window.matchMedia(DOMANDA_CHIARO);
    impostaChiaroDiSistema(domanda.matches);
    const cambiata = (evento: MediaQueryListEvent) => impostaChiaroDiSistema(evento.matches);
    domanda.addEventListener("change", cambiata);
    return () => domanda.removeEventListener("change", cambiata);
  }, [preference]);

  const resolvedTheme: Tema = preference === "auto" ? (chiaroDiSistema ? "light" : "dark") : preference;
  useLayoutEffect(() => {
    document.documentElement.setAttribute("data-theme", resolvedTheme);
  }, [resolvedTheme]);

  const valore = useMemo<ValoreTema>(
    () => ({
      preference,
      resolvedTheme,
      setPreference: (p) => {
        scrivi(CHIAVI.tema, p);
        impostaPreferenza(p);
      },
    }),
    [preference, resolvedTheme],
  );
  return <ContestoTema.Provider value={valore}>{children}</ContestoTema.Provider>;
}

export function useTheme(): ValoreTema {
  const valore = useContext(ContestoTema);
  if (valore === null) throw new Error("useTheme deve essere usato dentro un ThemeProvider");
  return valore;
}
