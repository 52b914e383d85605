// The stored-documents list, placed into the sidebar's documents slot.
export { ElencoCollegato as ElencoDocumenti } from "../documenti/ElencoCollegato";
