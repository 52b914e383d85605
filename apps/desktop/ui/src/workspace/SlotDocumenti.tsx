import { createPortal } from "react-dom";

import { ElencoDocumenti } from "./ElencoDocumenti";

// The stored-documents list goes into the sidebar's slot when the shell has one, else it stays
// inside the workspace (which then carries the class "workspace-con-elenco").
export function SlotDocumenti({ slot }: { slot: HTMLElement | null | undefined }) {
  if (slot === undefined) return null;
  if (slot === null) {
    return (
      <div className="workspace-elenco">
        <ElencoDocumenti />
      </div>
    );
  }
  return createPortal(<ElencoDocumenti />, slot);
}
