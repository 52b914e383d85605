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

  flusso: {
    titolo: "What to do next",
    passo1: "Copy the protected text above.",
    passo2: "Paste it into the AI system you normally use (ChatGPT, Claude, Gemini, Copilot…).",
    passo3:
      "When the AI replies, copy its answer and come back here: press «Paste the AI's reply» and your real data will take the place of the placeholders.",
    perche:
      "Placeholders such as [NOME_1] stay inside the AI's reply: they are the reference Mirvessa uses to know where to put the real data back. Leave them as they are.",
  },

  documents: {
    title: "Documents",
    save: "Save document",
    saving: "Saving...",
    unsaved: "Unsaved changes",
    storageUnavailable: "Local storage unavailable: your work will not be saved.",
    keyOnFile: "Key stored in a local file (system keychain unavailable)",
    keyNotRecoverable: "The key never leaves this device and cannot be recovered.",
    empty: "No saved documents",
    emptyHint: "Saved documents stay encrypted on this device.",
    rename: "Rename",
    delete: "Delete",
    deleteConfirm: "Permanently delete this document? This cannot be undone.",
    saveError: "Could not save the document.",
    loadError: "Could not open the saved document.",
    pages: "pages",
    pagesEstimated: "estimated",
    status: {
      Originale: "Original",
      InRevisione: "Under review",
      Protetto: "Protected",
      Ripristinato: "Restored",
      Archiviato: "Archived",
      ErroreRecuperabile: "Recoverable error",
    },
  },

  restore: {
    title: "Restore AI response",
    inputLabel: "AI response with placeholders",
    inputPlaceholder: "Paste the response you received from the AI system here...",
    restoreButton: "Restore data",
    outputLabel: "Restored response",
    copyResult: "Copy result",
    exportResult: "Export result",
    closeSession: "Close session",
    completeTitle: "Restore complete",
    completeMessage: "All placeholders were restored successfully.",
    partialTitle: "Partial restore",
    partialMessage: "The AI did not mention every item, which is normal in a summary. The text above is already restored.",
    placeholdersFound: "Placeholders found",
    showMissing: "Show the {n} items the AI did not mention",
    alteredPlaceholders: "Altered placeholders (restored anyway)",
    errorTitle: "Error",
    sessionNotFound: "No restore data was found for this session.",
    sessionExpired: "The restore data for this session has expired.",
    decryptionError:
      "This restore data was encrypted with a different key. It can only be restored on the computer that protected the document.",
    localKeyUnavailable:
      "This device's key is unavailable because the system keychain cannot be reached. Your data is not lost — unlock your session and try again.",
    mappingCorrupt:
      "The restore data was decrypted but its contents are unreadable: the file has been altered or damaged.",
  },

  dictionaries: {},

  vocabulary: {},

  retention: {},

  politicaRilettura: {},

  auditLog: {},
};
