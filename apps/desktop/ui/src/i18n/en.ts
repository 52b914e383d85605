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

  dictionaries: {},

  vocabulary: {},

  retention: {},

  politicaRilettura: {},

  auditLog: {},
};
