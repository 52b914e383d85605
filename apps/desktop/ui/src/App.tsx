import { useState } from "react";

import { apriUrl } from "./bridge/shell";
import { CHIAVI, leggiConEsito, scrivi } from "./memoriaLocale";
import { PAGINA_PRIVACY } from "./produttore";
import { Shell } from "./shell/Shell";
import { Tutorial } from "./shell/Tutorial";
import { Dizionari } from "./schermate/Dizionari";
import { Impostazioni } from "./schermate/Impostazioni";
import { Vocabolario } from "./schermate/Vocabolario";
import type { Vista } from "./viste";
import { Workspace } from "./workspace/Workspace";

export { PAGINA_PRIVACY, SITO_DEL_PRODUTTORE } from "./produttore";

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

// The tutorial opens by itself once, at the first start: only when the storage says the key is
// absent and keeps the mark, so a storage that cannot be used never opens it at every start. It is
// decided before the first paint, so the first screen shows at once; a second call in the same
// page (React's development checks call initialisers twice, and use the first answer) finds the
// mark and changes nothing.
function vistaIniziale(): Vista {
  const { letta, valore } = leggiConEsito(CHIAVI.tutorialVisto);
  if (!letta || valore !== null) return "workspace";
  return scrivi(CHIAVI.tutorialVisto, "1") ? "tutorial" : "workspace";
}

// The root view: which screen shows. The workspace lives as long as the page and is only hidden.
export function App() {
  const [vista, setVista] = useState<Vista>(vistaIniziale);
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
      <div className="vista-workspace" hidden={vista !== "workspace"}>
        <Workspace />
      </div>
      <Schermata vista={vista} onNavigate={naviga} />
    </Shell>
  );
}
