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

  workspace: {
    originalTitle: "Original text",
    protectedTitle: "Protected text",
    documentLoaded: "Document loaded",
    newDocument: "New document",
    editBelow: "Edit the text below",
    dropFile: "Drag the file here or click to upload",
    loadingFile: "Loading...",
    pagesOne: "page",
    pagesMany: "pages",
    pagesEstimated: "estimated",
    supportedFormats: "TXT, DOCX, PPTX, PDF (scanned ones too), Excel (XLSX, XLSM, XLSB, XLS), ODS, CSV, TSV, EML and images (PNG, JPG, JPEG, TIF, TIFF, BMP, WEBP). Compressed archives (ZIP, RAR...) must be extracted first",
    inputPlaceholder: "Paste or type the text to protect here...",
    detectButton: "Detect sensitive data",
    detectError: "Detection failed. Please try again.",
    nerActive: "Baseline NER active",
    nerUnavailable: "Deterministic rules only (NER not active)",
    mode: "Mode",
    modeReversible: "Reversible",
    modeIrreversible: "Irreversible",
    protectButton: "Protect text",
    criticalPendingWarning: "Some critical items with low confidence need a decision (confirm, edit or ignore) before you go on.",
    nothingToProtect: "No personal data was found in this text: there is nothing to protect.",
    protectError: "Could not protect the text. Please try again.",
    copyProtected: "Copy protected text",
    copyProtectedShort: "Copy",
    export: "Export",
    restoreResponse: "Paste the AI's reply",
    restoreResponseShort: "Paste the reply",
    obscureCategoryLabel: "What kind of data it is",
    obscureSelection: "Obscure selection",
    obscureSelectionHint: "Covers the selected text at once and teaches it to the system: from now on it will recognise it by itself",
    obscureAsPerson: "Person",
    obscureAsCompany: "Company",
    obscureAsAddress: "Address",
    obscureAsCode: "Code or staff number",
    obscureAsOther: "Role or job title",
    obscuredAndLearnedPrefix: "Obscured and learned:",
  },

  argomenti: {
    avviso: "The protected text still speaks of sensitive topics: it must be re-read before it leaves.",
    trovati: "Topics found: {elenco}.",
    spiegazione: "The engine recognises health, religious, judicial and similar data by the words they are usually written with, but it does not know every way of writing them: a clinical score or the name of a place of worship may stay in clear. That is why a person must re-read the text.",
    cosaFare: "Re-read the protected text below and correct whatever still reveals one of these data. Copying, exporting and sending to the AI stay blocked until you confirm.",
    conferma: "I have re-read the protected text: no special-category data is left in clear",
    fatto: "Re-reading confirmed by you ({elenco}). Copying and exporting are unlocked.",
    bloccato: "The text still speaks of sensitive topics (health, faith, justice…): copying, exporting and the chat stay blocked until you confirm you have re-read it.",
    nomi: {
      "salute": "health",
      "convinzioni religiose": "religious beliefs",
      "opinioni politiche": "political opinions",
      "appartenenza sindacale": "trade-union membership",
      "condanne e reati": "convictions and offences",
      "vita o orientamento sessuale": "sex life or sexual orientation",
      "dati genetici": "genetic data",
      "dati biometrici": "biometric data",
      "origine etnica": "ethnic origin",
    },
  },

  rilettura: {
    avviso: "Re-read the protected text before it leaves: automatic recognition may not see everything.",
    spiegazione: "Even in a text that does not speak of sensitive topics, a name, a date or the number of a foreign document may stay in clear without the check noticing. That is why, with the default setting, every protected text is re-read before it leaves.",
    spiegazioneRischioMedio: "The final check left a medium residual risk: something in the protected text still looks like personal data. Automatic recognition may also not see everything.",
    cosaFare: "Re-read the protected text below and correct whatever still reveals a person. Copying, exporting and sending to the AI stay blocked until you confirm.",
    conferma: "I have re-read the protected text: no personal data is left in clear",
    fatto: "Re-reading confirmed by you. Copying and exporting are unlocked.",
    bloccato: "The protected text must be re-read before it leaves: copying, exporting and the chat stay blocked until you confirm you have re-read it.",
  },

  scansione: {
    avviso: "This document is a scan: its text was recognised automatically.",
    spiegazione: "We recognised everything the quality of the scan allows. On a crooked or blurred page some data may slip through, and we have no way of noticing: that is why your check is needed before you go on.",
    cosaFare: "Re-read the protected text below. You can edit it freely — correct now whatever was left uncovered.",
    conferma: "I have checked and reviewed the document",
    fatto: "Document reviewed by you. Copying and exporting are unlocked.",
    bloccato: "Copying and exporting stay blocked until you confirm you have re-read the document. Editing stays free.",
  },

  estrazione: {
    avviso: "Not all of this document was read.",
    cosaFare: "If that part held personal data, open it with the program that created it and save it separately, or export the document again and retry.",
    conferma: "I understand what is missing and I go on",
    fattoBreve: "Parts not read: {n}. Acknowledged, copying and exporting unlocked.",
    avvisiFile: "Careful with the original file: protecting its text is not enough to make it safe.",
    bloccato: "Copying and exporting stay blocked until you acknowledge what is missing. Editing stays free.",
  },

  coverage: {
    stale: "Scan out of date",
    staleWhy: "The document or the dictionaries changed after the analysis: what you see no longer matches the result you would get now.",
    rescan: "Scan again",
    partial: "Partial analysis",
    missingDictionaries: "Dictionaries requested but not applied:",
    usedDictionaries: "Analysed with",
    dictionaryCount: "{n} industry dictionaries",
    noDictionaries: "no industry dictionary",
    nerOff: "name recognition not active",
  },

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
