import { createContext, useContext, useLayoutEffect, useMemo, useState, type ReactNode } from "react";

import { CHIAVI, leggi, scrivi } from "../memoriaLocale";
import { en } from "./en";
import { it, type Catalogo } from "./it";

export type Lingua = "it" | "en";

const CATALOGHI: Record<Lingua, Catalogo> = { it, en };

type ValoreI18n = { uiLanguage: Lingua; setUiLanguage: (lingua: Lingua) => void; t: Catalogo };

const ContestoI18n = createContext<ValoreI18n | null>(null);

function linguaSalvata(): Lingua {
  const valore = leggi(CHIAVI.lingua);
  return valore === "en" ? "en" : "it";
}

export function I18nProvider({ children }: { children: ReactNode }) {
  const [uiLanguage, impostaLingua] = useState<Lingua>(linguaSalvata);
  useLayoutEffect(() => {
    document.documentElement.setAttribute("lang", uiLanguage);
  }, [uiLanguage]);
  const valore = useMemo<ValoreI18n>(
    () => ({
      uiLanguage,
      setUiLanguage: (lingua) => {
        scrivi(CHIAVI.lingua, lingua);
        impostaLingua(lingua);
      },
      t: CATALOGHI[uiLanguage],
    }),
    [uiLanguage],
  );
  return <ContestoI18n.Provider value={valore}>{children}</ContestoI18n.Provider>;
}

export function useI18n(): ValoreI18n {
  const valore = useContext(ContestoI18n);
  if (valore === null) throw new Error("useI18n deve essere usato dentro un I18nProvider");
  return valore;
}

// The catalogue of the current language: every screen reads its texts through it.
export function useT(): Catalogo {
  return useI18n().t;
}
