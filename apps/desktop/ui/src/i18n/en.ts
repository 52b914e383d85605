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
    copyProtectedShort: "Copy",
    copyProtected: "Copy protected text",
    export: "Export",
    restoreResponseShort: "Paste the answer",
    restoreResponse: "Paste the AI's answer",
    obscureCategoryLabel: "What kind of data is it",
    obscureSelection: "Obscure selection",
    obscureSelectionHint: "Covers the selected text at once and teaches it to the system: from now on it will recognise it by itself",
    obscureAsPerson: "Person",
    obscureAsCompany: "Company",
    obscureAsAddress: "Address",
    obscureAsCode: "Code or staff number",
    obscureAsOther: "Role or title",
    obscuredAndLearnedPrefix: "Obscured and learned:",
  },

  argomenti: {},

  rilettura: {},

  scansione: {},

  estrazione: {},

  coverage: {},

  leakGate: {
    whyDisabled: "Why you cannot copy or export",
    blocked:
      "The final check found sensitive data still present in the protected text: copying and exporting are blocked until they are resolved.",
    failed:
      "The final check could not complete. Copying and exporting stay blocked: Mirvessa cannot guarantee that the text is protected, and prefers to stop rather than reassure you wrongly.",
    running: "Final check in progress.",
    notRun: "The final check has not yet been run on this text.",
  },

  attestazione: {
    pulsante: "Attestation",
    spiegazione:
      "A document to attach to the case file: it states that this file was processed and how many personal data were replaced, without showing a single one of them.",
    serveUnFile: "The attestation refers to a file: open one before producing it.",
    nienteDaAttestare: "There is nothing to attest yet: run the detection first.",
    fatta: "Attestation saved, together with the data file to verify it.",
    errore: "I could not produce the attestation.",
  },

  export: {
    testo: "{estensione} (as is, without layout)",
    docx: "Word (DOCX)",
    pdf: "PDF",
    protectedDocument: "Protected document",
    done: "Document exported",
    error: "Error while exporting the document.",
    nothingToExport: "There is nothing to export yet: protect the text first.",
  },

  categories: {
    persona: "Person",
    contatto: "Contact",
    finanziario: "Financial",
    azienda: "Company",
    documento: "Document",
    luogo: "Place",
    altro: "Other",
  },

  coda: {
    titolo: "Files in progress",
    svuota: "Clear the list",
    togli: "Remove from the list",
    finita: "All analysed. Open them one by one to check and release them.",
    avanzamento: "{fatti} of {totale} analysed",
    ancoraDaLiberare:
      "The analysis is automatic, the release is not: each document leaves only after you have opened and checked it.",
    inAttesa: "waiting",
    inAnalisi: "reading…",
    aperto: "open",
    nonLeggibile: "does not open",
    nienteDati: "no personal data",
    datiTrovati: "{n} personal data",
    analizzato: "analysed",
  },

  scanBar: {
    detectedNotChecked: "Data detected · final check after protection",
    blocked: "Protection blocked",
    toVerify: "Scan to be verified",
    completed: "Scan completed",
    noScan: "No scan run",
    itemDetected: "item detected",
    itemsDetected: "items detected",
    residualRisk: "Residual risk",
    riskLow: "low",
    riskMedium: "medium",
    riskHigh: "high",
    viewDetails: "View scanned items",
  },

  scannedItems: {
    title: "Scanned items",
    close: "Close",
    catFiscalCodes: "Tax codes",
    catFinancial: "Financial data",
    catContacts: "Contacts",
    catDocuments: "Documents and references",
    catOther: "Other",
    statusBlocked: "Possible sensitive data still in clear",
    statusToVerify: "Some items need to be verified",
    statusClean: "No residual sensitive item detected",
    statusNoScan: "No scan run yet",
    showDetails: "Show details",
    hideDetails: "Hide details",
    filterStatus: "Status",
    filterAll: "All",
    filterVerified: "Verified",
    filterToReview: "To review",
    filterIgnored: "Ignored",
    filterCustom: "Custom",
    filterSource: "Source",
    filterConfidence: "Confidence",
    noResults: "No item matches the filters.",
    colValue: "Value",
    colCategory: "Category",
    colSource: "Source",
    colConfidence: "Confidence",
    colValidation: "Validation",
    colActions: "Actions",
    validationOk: "Verified",
    validationSuspect: "Potentially invalid",
    validationSuspectDetail: "The check digit does not match",
    validationNotApplicable: "Not applicable",
    actionConfirm: "Confirm",
    actionRestore: "Restore",
    actionIgnore: "Ignore",
    actionAddToVocabulary: "Add to vocabulary",
  },

  entityCategories: {
    CodiceFiscale: "Tax code",
    PartitaIva: "VAT number",
    Iban: "IBAN",
    Email: "E-mail",
    Pec: "Certified e-mail (PEC)",
    Telefono: "Telephone",
    Cellulare: "Mobile phone",
    Cap: "Postcode",
    CartaCredito: "Credit card",
    NomeCompleto: "Full name",
    Nome: "First name",
    Cognome: "Surname",
    Citta: "City",
    Indirizzo: "Address",
    Azienda: "Company",
    DataNascita: "Date of birth",
    Altro: "Other",
  },

  sources: {
    deterministic: "Deterministic",
    ner: "NER",
    manual: "Manual",
    dictionary: "Dictionary",
    contextual: "Contextual",
  },

  confidence: {
    high: "High",
    medium: "Medium",
    low: "Low",
  },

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
