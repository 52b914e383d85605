// The stored-documents list, placed into the sidebar's documents slot.
export function ElencoDocumenti() {
  return null;
}
