import { useEffect, useState } from "react";

import logo from "./assets/logo.png";
import { invoke } from "./bridge/invoke";

export const DESCRIZIONE = "Mirvessa — protegge i dati personali prima di inviarli a un sistema AI";

type StatoArchivio = { available: boolean; key_source: string | null; error: string | null };

type Lettura = { tipo: "in corso" } | { tipo: "letto"; stato: StatoArchivio } | { tipo: "errore"; testo: string };

function descrivi(lettura: Lettura): string {
  switch (lettura.tipo) {
    case "in corso":
      return "Stato dell'archivio locale: in lettura…";
    case "errore":
      return `Stato dell'archivio locale non leggibile: ${lettura.testo}`;
    case "letto":
      return lettura.stato.available
        ? "Archivio locale disponibile."
        : `Archivio locale non disponibile: ${lettura.stato.error ?? "motivo sconosciuto"}`;
  }
}

// The first screen until the frame of the interface exists: the name, what the program does and
// whether the local store could be opened.
export function App() {
  const [lettura, setLettura] = useState<Lettura>({ tipo: "in corso" });
  useEffect(() => {
    let attivo = true;
    invoke<StatoArchivio>("storage_status", {}).then(
      (stato) => attivo && setLettura({ tipo: "letto", stato }),
      (testo: string) => attivo && setLettura({ tipo: "errore", testo }),
    );
    return () => {
      attivo = false;
    };
  }, []);
  return (
    <main className="schermata">
      <img className="pittogramma" src={logo} alt="" width={96} height={96} />
      <h1>Mirvessa</h1>
      <p className="descrizione">{DESCRIZIONE}</p>
      <p className="archivio" role="status">
        {descrivi(lettura)}
      </p>
    </main>
  );
}
