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

  workspace: {
    copyProtectedShort: "Copia",
    copyProtected: "Copia testo protetto",
    export: "Esporta",
    restoreResponseShort: "Incolla la risposta",
    restoreResponse: "Incolla la risposta dell'AI",
    obscureCategoryLabel: "Che tipo di dato è",
    obscureSelection: "Oscura selezione",
    obscureSelectionHint: "Copre subito il testo selezionato e lo insegna al sistema: da qui in avanti lo riconoscerà da solo",
    obscureAsPerson: "Persona",
    obscureAsCompany: "Azienda",
    obscureAsAddress: "Indirizzo",
    obscureAsCode: "Codice o matricola",
    obscureAsOther: "Ruolo o qualifica",
    obscuredAndLearnedPrefix: "Oscurato e imparato:",
  },

  argomenti: {},

  rilettura: {},

  scansione: {},

  estrazione: {},

  coverage: {},

  leakGate: {
    whyDisabled: "Perché non puoi copiare né esportare",
    blocked:
      "Il controllo finale ha trovato dati sensibili ancora presenti nel testo protetto: copia ed esportazione sono impedite finché non vengono risolti.",
    failed:
      "Il controllo finale non è riuscito a completarsi. Copia ed esportazione restano impedite: Mirvessa non può garantire che il testo sia protetto, e preferisce fermarsi piuttosto che rassicurarti a torto.",
    running: "Controllo finale in corso.",
    notRun: "Il controllo finale non è ancora stato eseguito su questo testo.",
  },

  attestazione: {
    pulsante: "Attestazione",
    spiegazione:
      "Un documento da allegare al fascicolo: dice che questo file è stato trattato e quanti dati personali sono stati sostituiti, senza riportarne nemmeno uno.",
    serveUnFile: "L'attestazione si riferisce a un file: aprine uno prima di produrla.",
    nienteDaAttestare: "Non c'è ancora niente da attestare: esegui prima il rilevamento.",
    fatta: "Attestazione salvata, insieme al file dati per verificarla.",
    errore: "Non sono riuscito a produrre l'attestazione.",
  },

  export: {
    testo: "{estensione} (com'è, senza impaginazione)",
    docx: "Word (DOCX)",
    pdf: "PDF",
    protectedDocument: "Documento protetto",
    done: "Documento esportato",
    error: "Errore durante l'esportazione del documento.",
    nothingToExport: "Non c'è ancora nulla da esportare: proteggi prima il testo.",
  },

  categories: {
    persona: "Persona",
    contatto: "Contatto",
    finanziario: "Finanziario",
    azienda: "Azienda",
    documento: "Documento",
    luogo: "Luogo",
    altro: "Altro",
  },

  coda: {
    titolo: "File in lavorazione",
    svuota: "Svuota l'elenco",
    togli: "Togli dall'elenco",
    finita: "Tutti analizzati. Aprili uno per uno per controllarli e liberarli.",
    avanzamento: "{fatti} di {totale} analizzati",
    ancoraDaLiberare:
      "L'analisi è automatica, il via libera no: ogni documento esce solo dopo che l'hai aperto e controllato.",
    inAttesa: "in attesa",
    inAnalisi: "sto leggendo…",
    aperto: "aperto",
    nonLeggibile: "non si apre",
    nienteDati: "nessun dato personale",
    datiTrovati: "{n} dati personali",
    analizzato: "analizzato",
  },

  scanBar: {
    detectedNotChecked: "Dati rilevati · controllo finale dopo la protezione",
    blocked: "Protezione bloccata",
    toVerify: "Scansione da verificare",
    completed: "Scansione completata",
    noScan: "Nessuna scansione eseguita",
    itemDetected: "elemento rilevato",
    itemsDetected: "elementi rilevati",
    residualRisk: "Rischio residuo",
    riskLow: "basso",
    riskMedium: "medio",
    riskHigh: "alto",
    viewDetails: "Vedi elementi scansionati",
  },

  scannedItems: {
    title: "Elementi scansionati",
    close: "Chiudi",
    catFiscalCodes: "Codici fiscali",
    catFinancial: "Dati finanziari",
    catContacts: "Contatti",
    catDocuments: "Documenti e riferimenti",
    catOther: "Altro",
    statusBlocked: "Possibile dato sensibile ancora in chiaro",
    statusToVerify: "Alcuni elementi richiedono una verifica",
    statusClean: "Nessun elemento sensibile residuo rilevato",
    statusNoScan: "Nessuna scansione ancora eseguita",
    showDetails: "Mostra dettagli",
    hideDetails: "Nascondi dettagli",
    filterStatus: "Stato",
    filterAll: "Tutte",
    filterVerified: "Verificate",
    filterToReview: "Da rivedere",
    filterIgnored: "Ignorate",
    filterCustom: "Personalizzate",
    filterSource: "Fonte",
    filterConfidence: "Affidabilità",
    noResults: "Nessun elemento corrispondente ai filtri.",
    colValue: "Valore",
    colCategory: "Categoria",
    colSource: "Fonte",
    colConfidence: "Affidabilità",
    colValidation: "Validazione",
    colActions: "Azioni",
    validationOk: "Verificato",
    validationSuspect: "Potenzialmente non valido",
    validationSuspectDetail: "Il codice di controllo non corrisponde",
    validationNotApplicable: "Non applicabile",
    actionConfirm: "Conferma",
    actionRestore: "Ripristina",
    actionIgnore: "Ignora",
    actionAddToVocabulary: "Aggiungi al vocabolario",
  },

  entityCategories: {
    CodiceFiscale: "Codice fiscale",
    PartitaIva: "Partita IVA",
    Iban: "IBAN",
    Email: "E-mail",
    Pec: "PEC",
    Telefono: "Telefono",
    Cellulare: "Cellulare",
    Cap: "CAP",
    CartaCredito: "Carta di credito",
    NomeCompleto: "Nome e cognome",
    Nome: "Nome",
    Cognome: "Cognome",
    Citta: "Città",
    Indirizzo: "Indirizzo",
    Azienda: "Azienda",
    DataNascita: "Data di nascita",
    Altro: "Altro",
  },

  sources: {
    deterministic: "Deterministico",
    ner: "NER",
    manual: "Manuale",
    dictionary: "Dizionario",
    contextual: "Contestuale",
  },

  confidence: {
    high: "Alta",
    medium: "Media",
    low: "Bassa",
  },

  flusso: {
    titolo: "Cosa fare adesso",
    passo1: "Copia il testo protetto qui sopra.",
    passo2: "Incollalo nel sistema AI che usi di solito (ChatGPT, Claude, Gemini, Copilot…).",
    passo3:
      "Quando l'AI ti risponde, copia la sua risposta e torna qui: premi «Incolla la risposta dell'AI» e i dati veri torneranno al posto dei segnaposto.",
    perche:
      "I segnaposto come [NOME_1] restano dentro la risposta dell'AI: sono il riferimento con cui Mirvessa sa dove rimettere i dati veri. Non toccarli.",
  },

  documents: {
    title: "Documenti",
    save: "Salva documento",
    saving: "Salvataggio...",
    unsaved: "Modifiche non salvate",
    storageUnavailable: "Archivio locale non disponibile: il lavoro non verrà salvato.",
    keyOnFile: "Chiave su file locale (keychain di sistema non disponibile)",
    keyNotRecoverable: "La chiave non lascia questo dispositivo e non è recuperabile.",
    empty: "Nessun documento salvato",
    emptyHint: "I documenti salvati restano cifrati su questo dispositivo.",
    rename: "Rinomina",
    delete: "Elimina",
    deleteConfirm: "Eliminare definitivamente questo documento? L'operazione non è annullabile.",
    saveError: "Errore durante il salvataggio del documento.",
    loadError: "Errore durante l'apertura del documento salvato.",
    pages: "pagine",
    pagesEstimated: "stimate",
    status: {
      Originale: "Originale",
      InRevisione: "In revisione",
      Protetto: "Protetto",
      Ripristinato: "Ripristinato",
      Archiviato: "Archiviato",
      ErroreRecuperabile: "Errore recuperabile",
    },
  },

  restore: {
    title: "Ripristina risposta AI",
    inputLabel: "Risposta AI con segnaposto",
    inputPlaceholder: "Incolla qui la risposta ricevuta dal sistema AI...",
    restoreButton: "Ripristina dati",
    outputLabel: "Risposta ripristinata",
    copyResult: "Copia risultato",
    exportResult: "Esporta risultato",
    closeSession: "Chiudi sessione",
    completeTitle: "Ripristino completo",
    completeMessage: "Tutti i segnaposto sono stati ripristinati correttamente.",
    partialTitle: "Ripristino parziale",
    partialMessage:
      "L'AI non ha citato tutti i dati: capita, per esempio, nei riassunti. Il testo qui sopra è già ripristinato.",
    placeholdersFound: "Segnaposto trovati",
    showMissing: "Mostra i {n} dati non citati dall'AI",
    alteredPlaceholders: "Segnaposto alterati (comunque ripristinati)",
    errorTitle: "Errore",
    sessionNotFound: "Non è stato trovato alcun dato di ripristino per questa sessione.",
    sessionExpired: "I dati di ripristino di questa sessione sono scaduti.",
    decryptionError:
      "Questi dati di ripristino sono stati cifrati con una chiave diversa da quella di questo dispositivo. Il ripristino è possibile solo sul computer che ha protetto il documento.",
    localKeyUnavailable:
      "La chiave di questo dispositivo non è disponibile perché il portachiavi di sistema non è raggiungibile. I dati non sono persi: sblocca la sessione e riprova.",
    mappingCorrupt:
      "I dati di ripristino sono stati decifrati ma il contenuto non è leggibile: il file è stato alterato o si è danneggiato.",
  },

  dictionaries: {},

  vocabulary: {},

  retention: {},

  politicaRilettura: {},

  auditLog: {},
} as const;

// The shape every catalogue has: the Italian groups and keys, each key a text or a group of texts
// of its own (the six status names under `documents.status`).
type Forma<T> = { readonly [K in keyof T]: T[K] extends string ? string : Forma<T[K]> };
export type Catalogo = Forma<typeof it>;
