import type { Catalogo } from "./it";

// The English catalogue, typed by the Italian one's shape.
export const en: Catalogo = {
  shell: {
    subtitle: "Protects personal data before it is sent to an AI system",
    glossary: "Extended glossary",
    systemProtected: "System protected",
    themeLight: "Light theme",
    themeAuto: "Automatic theme",
    themeDark: "Dark theme",
    userMenu: "User menu",
    tutorial: "How it works",
    settings: "Settings",
    privacy: "Privacy and consents",
    logout: "Sign out",
    minimize: "Minimise",
    maximize: "Maximise or restore",
    close: "Close",
  },

  nav: {
    workspace: "Workspace",
    dictionaries: "Industry dictionaries",
    vocabulary: "Personal vocabulary",
    allFeaturesActive: "All features available",
  },

  aggiornamenti: {
    disponibile: "Version available:",
    scarica: "Download",
    inCorso: "Downloading…",
    apriCartella: "Open folder",
    errore: "Download failed",
    piuTardi: "Later",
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
    notChosenTitle: "Choose how long to keep your documents",
    notChosenBody: "Until now documents were kept with no expiry. Nothing is deleted until you choose. We recommend 30 days.",
    bannerAction: "Choose now",
    bannerLater: "Later",
  },

  politicaRilettura: {},

  auditLog: {},
};
