import { createPortal } from "react-dom";

import { ElencoDocumentiCollegato } from "../documenti/ElencoDocumentiCollegato";

// The stored-documents list goes into the sidebar's slot when the shell has one, else it stays
// inside the workspace (which then carries the class "workspace-con-elenco").
export function SlotDocumenti({ slot }: { slot: HTMLElement | null | undefined }) {
  if (slot === undefined) return null;
  if (slot === null) {
    return (
      <div className="workspace-elenco">
        <ElencoDocumentiCollegato />
      </div>
    );
  }
  return createPortal(<ElencoDocumentiCollegato />, slot);
}
