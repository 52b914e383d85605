import { createContext, useContext, useEffect, useLayoutEffect, useMemo, useState, type ReactNode } from "react";

import { invoke } from "../bridge/invoke";
import type { Brand } from "./tipiMarchio";

export type { Brand };

export type Marchio = { name: string; color: string | null; logo: string | null };


export const MARCHIO_PREDEFINITO: Marchio = { name: "Mirvessa", color: null, logo: null };

// Where the brand comes from: the installation's brand (null when it has none) and its logo as a
// "data:" address (null when there is none). Each may fail with the program's message.
export type FonteMarchio = {
  brand: () => Promise<Brand | null>;
  logo: () => Promise<string | null>;
};

export const fonteDelProgramma: FonteMarchio = {
  brand: () => invoke("leggi_marchio"),
  logo: () => invoke("logo_marchio"),
};

// The brand of this installation, told step by step to `imposta`: nothing when the source fails,
// the default brand when there is none, else its name and colour, then its logo when one comes.
export async function caricaMarchio(fonte: FonteMarchio, imposta: (marchio: Marchio) => void): Promise<void> {
  let brand: Brand | null;
  try {
    brand = await fonte.brand();
  } catch {
    return;
  }
  if (brand === null || typeof brand !== "object" || typeof brand.name !== "string" || brand.name === "") {
    imposta(MARCHIO_PREDEFINITO);
    return;
  }
  const color = typeof brand.color === "string" ? brand.color : null;
  const marchio: Marchio = { name: brand.name, color, logo: null };
  imposta(marchio);
  try {
    const logo = await fonte.logo();
    if (typeof logo === "string" && logo !== "") imposta({ ...marchio, logo });
  } catch {
    // No logo: the brand stays as it is.
  }
}

const COLORE_VALIDO = /^#[0-9A-Fa-f]{6}$/;

// The brand's colour in place of the theme's violet and gradient, in both themes; any other form
// of colour gives the stylesheet's values back.
export function applicaColore(colore: string | null, radice: HTMLElement = document.documentElement): void {
  if (colore !== null && COLORE_VALIDO.test(colore)) {
    radice.style.setProperty("--brand-violet", colore);
    radice.style.setProperty("--brand-gradient", `linear-gradient(135deg, ${colore}, ${colore})`);
  } else {
    radice.style.removeProperty("--brand-violet");
    radice.style.removeProperty("--brand-gradient");
  }
}

type ValoreMarchio = { marchio: Marchio; personalizzato: boolean };

const ContestoMarchio = createContext<ValoreMarchio | null>(null);

export function MarchioProvider({ children, fonte = fonteDelProgramma }: { children: ReactNode; fonte?: FonteMarchio }) {
  const [marchio, impostaMarchio] = useState<Marchio>(MARCHIO_PREDEFINITO);
  useEffect(() => {
    let attivo = true;
    void caricaMarchio(fonte, (nuovo) => {
      if (attivo) impostaMarchio(nuovo);
    });
    return () => {
      attivo = false;
    };
  }, [fonte]);
  useLayoutEffect(() => applicaColore(marchio.color), [marchio.color]);
  const valore = useMemo<ValoreMarchio>(
    () => ({ marchio, personalizzato: marchio.name !== MARCHIO_PREDEFINITO.name }),
    [marchio],
  );
  return <ContestoMarchio.Provider value={valore}>{children}</ContestoMarchio.Provider>;
}

export function useMarchio(): ValoreMarchio {
  const valore = useContext(ContestoMarchio);
  if (valore === null) throw new Error("useMarchio va usato dentro MarchioProvider");
  return valore;
}
