import { useEffect, useState } from "react";

import { apriUrl } from "./bridge/shell";
import { CHIAVI, scrivi } from "./memoriaLocale";
import { Shell } from "./shell/Shell";
import { Tutorial } from "./shell/Tutorial";
import { Dizionari } from "./schermate/Dizionari";
import { Impostazioni } from "./schermate/Impostazioni";
import { Vocabolario } from "./schermate/Vocabolario";
import type { Vista } from "./viste";
import { Workspace } from "./workspace/Workspace";

export const SITO_DEL_PRODUTTORE = "https://mirvessa.it";
export const PAGINA_PRIVACY = `${SITO_DEL_PRODUTTORE}/privacy`;

// The other screens are created when their view is chosen and discarded when another is.
function Schermata({ vista, onNavigate }: { vista: Vista; onNavigate: (vista: Vista) => void }) {
  switch (vista) {
    case "dictionaries":
      return <Dizionari />;
    case "vocabulary":
      return <Vocabolario />;
    case "settings":
      return <Impostazioni />;
    case "tutorial":
      return <Tutorial onChiudi={() => onNavigate("workspace")} />;
    default:
      return null;
  }
}

// The root view: which screen shows. The workspace lives as long as the page and is only hidden.
export function App() {
  const [vista, setVista] = useState<Vista>("workspace");
  useEffect(() => {
    // The tutorial opens by itself once, at the first start; an unreadable storage never opens it.
    try {
      if (window.localStorage.getItem(CHIAVI.tutorialVisto) !== null) return;
    } catch {
      return;
    }
    scrivi(CHIAVI.tutorialVisto, "1");
    setVista("tutorial");
  }, []);
  const naviga = (destinazione: Vista) => {
    if (destinazione === "privacy") {
      apriUrl(PAGINA_PRIVACY).catch(() => {});
      setVista("workspace");
      return;
    }
    setVista(destinazione);
  };
  return (
    <Shell activeView={vista} onNavigate={naviga}>
      <div hidden={vista !== "workspace"}>
        <Workspace />
      </div>
      <Schermata vista={vista} onNavigate={naviga} />
    </Shell>
  );
}
