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
