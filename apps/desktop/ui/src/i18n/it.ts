// The Italian catalogue: one group per screen, one text per key. The English catalogue has
// exactly the same groups and keys.
export const it = {
  shell: {
    subtitle: "Protegge i dati personali prima di inviarli a un sistema AI",
    glossary: "Glossario esteso",
    systemProtected: "Sistema protetto",
    themeLight: "Tema chiaro",
    themeAuto: "Tema automatico",
    themeDark: "Tema scuro",
    userMenu: "Menu utente",
    tutorial: "Come funziona",
    settings: "Impostazioni",
    privacy: "Privacy e consensi",
    logout: "Esci",
    minimize: "Minimizza",
    maximize: "Massimizza o ripristina",
    close: "Chiudi",
  },

  nav: {
    workspace: "Workspace",
    dictionaries: "Dizionari di settore",
    vocabulary: "Vocabolario personale",
    allFeaturesActive: "Tutte le funzioni operative",
  },

  aggiornamenti: {
    disponibile: "È disponibile la versione",
    scarica: "Scarica",
    inCorso: "Scaricamento in corso…",
    apriCartella: "Apri la cartella",
    errore: "Scaricamento non riuscito",
    piuTardi: "Più tardi",
  },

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

  retention: {
    notChosenTitle: "Scegli per quanto tempo conservare i documenti",
    notChosenBody:
      "Finora i documenti restavano salvati senza scadenza. Finché non scegli, non viene cancellato nulla. Ti consigliamo 30 giorni.",
    bannerAction: "Scegli ora",
    bannerLater: "Più tardi",
  },

  politicaRilettura: {},

  auditLog: {},
} as const;

// The shape every catalogue has: the Italian groups and keys, each key a text.
export type Catalogo = { readonly [G in keyof typeof it]: { readonly [K in keyof (typeof it)[G]]: string } };
