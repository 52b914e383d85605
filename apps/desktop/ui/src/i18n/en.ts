import type { Catalogo } from "./it";

// The English catalogue, typed by the Italian one's shape.
export const en: Catalogo = {
  shell: {
    subtitle: "Protects personal data before it is sent to an AI system",
  },

  nav: {
    workspace: "Workspace",
    dictionaries: "Industry dictionaries",
    vocabulary: "Personal vocabulary",
  },

  aggiornamenti: {},

  workspace: {},

  argomenti: {},

  rilettura: {},

  scansione: {},

  estrazione: {},

  coverage: {},

  leakGate: {},

  attestazione: {},

  export: {},

  categories: {},

  coda: {},

  scanBar: {},

  scannedItems: {},

  entityCategories: {},

  sources: {},

  confidence: {},

  flusso: {},

  documents: {},

  restore: {},

  dictionaries: {},

  vocabulary: {},

  retention: {},

  politicaRilettura: {},

  auditLog: {},
};
