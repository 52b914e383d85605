import { useId, useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";

import { useDialogo } from "../useDialogo";
import "./Modale.css";

// A panel over the whole window, title bar and sidebar included: the rest of the page cannot be
// reached while it is open. It closes through its own buttons, and Escape does what its cancel
// button does (`onChiudi`).
export function Modale({ titolo, onChiudi, children }: { titolo: string; onChiudi?: () => void; children: ReactNode }) {
  const idTitolo = useId();
  const pannello = useRef<HTMLDivElement>(null);
  useDialogo(pannello, true, onChiudi, { inerte: true });
  return createPortal(
    <div className="modale-sfondo">
      <div ref={pannello} className="modale-pannello" role="dialog" aria-modal="true" aria-labelledby={idTitolo}>
        <h2 id={idTitolo}>{titolo}</h2>
        {children}
      </div>
    </div>,
    document.body,
  );
}
