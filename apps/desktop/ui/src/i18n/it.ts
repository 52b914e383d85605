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
    originalTitle: "Testo originale",
    protectedTitle: "Testo protetto",
    documentLoaded: "Documento caricato",
    newDocument: "Nuovo documento",
    editBelow: "Modifica il testo qui sotto",
    dropFile: "Trascina qui il file o fai clic per caricare",
    loadingFile: "Caricamento in corso...",
    pagesOne: "pagina",
    pagesMany: "pagine",
    pagesEstimated: "stimate",
    supportedFormats: "TXT, DOCX, PPTX, PDF (anche scansionati), Excel (XLSX, XLSM, XLSB, XLS), ODS, CSV, TSV, EML e immagini (PNG, JPG, JPEG, TIF, TIFF, BMP, WEBP). Gli archivi compressi (ZIP, RAR...) vanno prima estratti",
    inputPlaceholder: "Incolla o scrivi qui il testo da proteggere...",
    detectButton: "Rileva dati sensibili",
    detectError: "Errore durante il rilevamento. Riprova.",
    nerActive: "NER baseline attivo",
    nerUnavailable: "Solo regole deterministiche (NER non attivo)",
    mode: "Modalità",
    modeReversible: "Reversibile",
    modeIrreversible: "Irreversibile",
    protectButton: "Proteggi testo",
    criticalPendingWarning: "Alcuni elementi critici a bassa affidabilità richiedono una decisione (conferma, modifica o ignora) prima di procedere.",
    nothingToProtect: "In questo testo non è stato trovato nessun dato personale: non c'è niente da proteggere.",
    protectError: "Errore durante la protezione del testo. Riprova.",
    copyProtected: "Copia testo protetto",
    copyProtectedShort: "Copia",
    export: "Esporta",
    restoreResponse: "Incolla la risposta dell'AI",
    restoreResponseShort: "Incolla la risposta",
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

  argomenti: {
    avviso: "Il testo protetto parla ancora di argomenti delicati: va riletto prima che esca.",
    trovati: "Argomenti trovati: {elenco}.",
    spiegazione: "Il motore riconosce i dati sanitari, religiosi, giudiziari e simili dalle parole con cui di solito si scrivono, ma non conosce tutti i modi di scriverli: un punteggio clinico o il nome di un luogo di culto possono restare in chiaro. Per questo una persona deve rileggere.",
    cosaFare: "Rileggi il testo protetto qui sotto e correggi ciò che rivela ancora uno di questi dati. Copia, esportazione e invio all'AI restano impediti finché non confermi.",
    conferma: "Ho riletto il testo protetto: nessun dato di categoria particolare è rimasto in chiaro",
    fatto: "Rilettura confermata da te ({elenco}). Copia ed esportazione sono sbloccate.",
    bloccato: "Il testo parla ancora di argomenti delicati (salute, fede, giustizia…): copia, esportazione e chat restano impedite finché non confermi di averlo riletto.",
    nomi: {
      "salute": "salute",
      "convinzioni religiose": "convinzioni religiose",
      "opinioni politiche": "opinioni politiche",
      "appartenenza sindacale": "appartenenza sindacale",
      "condanne e reati": "condanne e reati",
      "vita o orientamento sessuale": "vita o orientamento sessuale",
      "dati genetici": "dati genetici",
      "dati biometrici": "dati biometrici",
      "origine etnica": "origine etnica",
    },
  },

  rilettura: {
    avviso: "Rileggi il testo protetto prima che parta: il riconoscimento automatico può non vedere tutto.",
    spiegazione: "Anche in un testo che non parla di argomenti delicati, un nome, una data o il numero di un documento estero possono restare in chiaro senza che il controllo se ne accorga. Per questo, con l'impostazione predefinita, ogni testo protetto si rilegge prima di uscire.",
    spiegazioneRischioMedio: "Il controllo finale ha lasciato un rischio residuo medio: qualcosa nel testo protetto somiglia ancora a un dato personale. Il riconoscimento automatico può anche non vedere tutto.",
    cosaFare: "Rileggi il testo protetto qui sotto e correggi ciò che rivela ancora una persona. Copia, esportazione e invio all'AI restano impediti finché non confermi.",
    conferma: "Ho riletto il testo protetto: nessun dato personale è rimasto in chiaro",
    fatto: "Rilettura confermata da te. Copia ed esportazione sono sbloccate.",
    bloccato: "Il testo protetto va riletto prima di uscire: copia, esportazione e chat restano impedite finché non confermi di averlo riletto.",
  },

  scansione: {
    avviso: "Questo documento è una scansione: il testo è stato riconosciuto automaticamente.",
    spiegazione: "Abbiamo riconosciuto tutto quello che la qualità della scansione permette. Su una pagina storta o poco nitida qualche dato può sfuggire, e non c'è modo per noi di accorgercene: per questo serve il tuo controllo prima di procedere.",
    cosaFare: "Rileggi il testo protetto qui sotto. Puoi modificarlo liberamente — quello che è rimasto scoperto correggilo adesso.",
    conferma: "Ho verificato e revisionato il documento",
    fatto: "Documento revisionato da te. Copia ed esportazione sono sbloccate.",
    bloccato: "Copia ed esportazione restano impedite finché non confermi di aver riletto il documento. La modifica resta libera.",
  },

  estrazione: {
    avviso: "Di questo documento non è stato letto tutto.",
    cosaFare: "Se in quella parte c'erano dati personali, aprila con il programma che l'ha creata e salvala a parte, oppure riesporta il documento e riprova.",
    conferma: "Ho capito cosa manca e procedo",
    fattoBreve: "Parti non lette: {n}. Presa d'atto fatta, copia ed esportazione sbloccate.",
    avvisiFile: "Attenzione al file originale: la protezione del testo non basta a renderlo sicuro.",
    bloccato: "Copia ed esportazione restano impedite finché non prendi atto di cosa manca. La modifica resta libera.",
  },

  coverage: {
    stale: "Scansione non aggiornata",
    staleWhy: "Il documento o i dizionari sono cambiati dopo l'analisi: quanto vedi non corrisponde più al risultato che otterresti adesso.",
    rescan: "Ripeti la scansione",
    partial: "Analisi parziale",
    missingDictionaries: "Dizionari richiesti ma non applicati:",
    usedDictionaries: "Analizzato con",
    dictionaryCount: "{n} dizionari di settore",
    noDictionaries: "nessun dizionario di settore",
    nerOff: "riconoscimento dei nomi non attivo",
  },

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

// The shape every catalogue has: the Italian groups and keys, each key a text or a table of texts
// (the topic names under `argomenti.nomi`, the status names under `documents.status`).
type Testi<T> = { readonly [K in keyof T]: T[K] extends string ? string : Testi<T[K]> };
export type Catalogo = { readonly [G in keyof typeof it]: Testi<(typeof it)[G]> };
