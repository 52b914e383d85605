// The Italian catalogue: one group per screen, one text per key. The English catalogue has
// exactly the same groups and keys.
export const it = {
  shell: {
    subtitle: "Protegge i dati personali prima di inviarli a un sistema AI",
  },

  nav: {
    workspace: "Workspace",
    dictionaries: "Dizionari di settore",
    vocabulary: "Vocabolario personale",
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
} as const;

// The shape every catalogue has: the Italian groups and keys, each key a text.
export type Catalogo = { readonly [G in keyof typeof it]: { readonly [K in keyof (typeof it)[G]]: string } };
