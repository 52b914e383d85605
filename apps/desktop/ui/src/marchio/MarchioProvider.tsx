import { createContext, useContext, useMemo, useState, type ReactNode } from "react";

export type Marchio = { name: string; color: string | null; logo: string | null };

export const MARCHIO_PREDEFINITO: Marchio = { name: "Mirvessa", color: null, logo: null };

type ValoreMarchio = { marchio: Marchio; personalizzato: boolean };

const ContestoMarchio = createContext<ValoreMarchio | null>(null);

export function MarchioProvider({ children }: { children: ReactNode }) {
  const [marchio] = useState<Marchio>(MARCHIO_PREDEFINITO);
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
