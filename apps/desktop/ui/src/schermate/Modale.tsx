import { useEffect, useId, type ReactNode } from "react";
import { createPortal } from "react-dom";

import "./Modale.css";

// A panel over the whole window, title bar and sidebar included: the rest of the page cannot be
// reached while it is open, and it closes only through its own buttons.
export function Modale({ titolo, children }: { titolo: string; children: ReactNode }) {
  const idTitolo = useId();
  useEffect(() => {
    const radice = document.getElementById("root");
    if (radice === null) return;
    radice.inert = true;
    return () => {
      radice.inert = false;
    };
  }, []);
  return createPortal(
    <div className="modale-sfondo">
      <div className="modale-pannello" role="dialog" aria-modal="true" aria-labelledby={idTitolo}>
        <h2 id={idTitolo}>{titolo}</h2>
        {children}
      </div>
    </div>,
    document.body,
  );
}
