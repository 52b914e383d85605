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

  dictionaries: {
    loading: "Loading dictionaries...",
    activeCount: "active dictionaries",
    patternsFound: "patterns available",
    none: "No dictionary found",
    active: "Active",
    version: "Version",
    language: "Language",
    patterns: "patterns",
  },

  vocabulary: {
    title: "Personal vocabulary",
    subtitle:
      "Terms Mirvessa should recognise even when they are not in the industry dictionaries: company names, project names, your firm's own wording.",
    search: "Search terms",
    newTerm: "New term",
    import: "Import",
    term: "Term",
    aliases: "Aliases (comma separated)",
    category: "Category",
    language: "Language",
    priority: "Priority",
    notes: "Notes",
    wholeWord: "Whole word only",
    save: "Save",
    cancel: "Cancel",
    edit: "Edit",
    delete: "Delete",
    deleteConfirm: "Remove this term from the vocabulary?",
    enabled: "Active",
    detections: "detections",
    empty: "The vocabulary is empty",
    emptyHint: "Terms you add stay encrypted on this device and never leave your computer.",
    importPaste: "Paste a text here: Mirvessa will suggest candidate terms",
    importAnalyse: "Analyse",
    importSelected: "selected",
    importAdd: "Add selected",
    importNone: "No candidates: suggestions exclude common words and terms already present.",
    origin: "Origin",
    activeCount: "active of",
  },

  retention: {
    notChosenTitle: "Choose how long to keep your documents",
    notChosenBody: "Until now documents were kept with no expiry. Nothing is deleted until you choose. We recommend 30 days.",
    bannerAction: "Choose now",
    bannerLater: "Later",

    title: "Document retention",
    intro:
      "How long Mirvessa keeps saved documents on this computer. After the time you choose, the document (text, AI reply and restore data) is deleted automatically. The time is counted from the day the document was created.",
    opt7: "7 days",
    opt30: "30 days",
    opt90: "90 days",
    opt365: "1 year",
    optNever: "Never delete",
    currentLabel: "Current choice",
    defaultNote: "Default setting: 30 days. You can change it at any time.",
    neverNote: "With “Never delete”, documents stay on this computer until you delete them yourself.",
    confirmShorter: "With this choice {n} documents will be deleted right away. This cannot be undone.",
    confirmYes: "Confirm",
    confirmCancel: "Cancel",
    registryTotal: "Documents deleted automatically so far: {n}",
    registryLast: "Last automatic deletion:",
    registryNone: "No automatic deletion so far.",
    limitNote:
      "Deletion removes the data from Mirvessa's archive and compacts the file. It cannot guarantee that copies of old blocks do not remain on the disk (for example on SSDs or in system backups): this is why the archive data is always encrypted.",
    saveError: "The choice could not be saved.",
    unavailable: "The local archive is not available.",
  },

  politicaRilettura: {
    title: "Review before it leaves",
    intro:
      "Automatic recognition does not catch everything: in tests on documents it had never seen it misses about one value in eight, mostly names, dates and foreign documents. Reading the protected text again before it goes to the AI or into a file is the only way to notice.",
    groupLabel: "When to ask for a review",
    optSempre: "Always",
    descSempre:
      "Every protected text is read again and confirmed before it is sent to the AI, copied or exported. This is the recommended choice.",
    optQuandoServe: "Only when needed",
    descQuandoServe:
      "A review is asked only if the text still deals with sensitive topics (health, faith, criminal matters…) or the final check leaves a medium risk. Otherwise the text leaves right away: data that recognition missed can leave without anyone having seen it.",
    defaultNote: "Default setting: Always. It applies from the next final check.",
    auditNote: "Every change to this choice is recorded in the activity log.",
    saved: "Choice saved.",
    saveError: "The choice could not be saved.",
    unavailable: "The local archive is not available: a review is always required.",
  },

  auditLog: {
    title: "Activity log",
    intro:
      "Mirvessa records every time a mapping between placeholders and real data is created, used to restore, denied, deleted or left to expire. The log holds no text, names, codes or keys: only date, operation type, outcome and an anonymous fingerprint of the mapping. Each line is chained to the previous one, so any change or removal shows.",
    entries: "{n} operations recorded",
    intact: "Chain intact: no line altered, removed or reordered.",
    broken: "Warning: the chain breaks at line {n}. The log has been modified or is damaged.",
    empty: "No operations recorded yet.",
    lastEvents: "Latest operations",
    exportButton: "Export the log (for your DPO)",
    exported: "Log exported: {n} lines.",
    exportError: "Export failed.",
    unavailable: "The log is not available right now.",
    limitNote:
      "The chain proves the log is consistent with itself, not that nobody rewrote it entirely: for evidence towards third parties, export it periodically and keep a copy elsewhere.",
    events: {
      mapping_creato: "Mapping created",
      ripristino_riuscito: "Real data restored",
      ripristino_negato: "Restore denied",
      ripristino_errore: "Restore failed",
      mapping_eliminato: "Mapping deleted",
      eliminazione_negata: "Deletion denied",
      mapping_scaduto: "Mapping expired",
      revisione_argomenti_confermata: "Review confirmed",
      politica_rilettura_cambiata: "Review before it leaves changed",
    },
  },
};
