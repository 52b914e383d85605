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
    loading: "Caricamento dizionari...",
    activeCount: "dizionari attivi",
    patternsFound: "pattern rilevati",
    none: "Nessun dizionario trovato",
    active: "Attivo",
    version: "Versione",
    language: "Lingua",
    patterns: "pattern",
  },

  vocabulary: {
    title: "Vocabolario personale",
    subtitle:
      "Termini che Mirvessa deve riconoscere anche quando non appartengono ai dizionari di settore: ragioni sociali, nomi di progetti, lessico dello studio.",
    search: "Cerca fra i termini",
    newTerm: "Nuovo termine",
    import: "Importa",
    term: "Termine",
    aliases: "Alias (separati da virgola)",
    category: "Categoria",
    language: "Lingua",
    priority: "Priorità",
    notes: "Note",
    wholeWord: "Solo parola intera",
    save: "Salva",
    cancel: "Annulla",
    edit: "Modifica",
    delete: "Elimina",
    deleteConfirm: "Eliminare questo termine dal vocabolario?",
    enabled: "Attivo",
    detections: "rilevamenti",
    empty: "Il vocabolario è vuoto",
    emptyHint: "I termini che aggiungi restano cifrati su questo dispositivo e non lasciano mai il computer.",
    importPaste: "Incolla qui un testo: Mirvessa proporrà i termini candidati",
    importAnalyse: "Analizza",
    importSelected: "selezionati",
    importAdd: "Aggiungi selezionati",
    importNone: "Nessun candidato: i termini proposti escludono le parole di uso comune e quelli già presenti.",
    origin: "Provenienza",
    activeCount: "attivi su",
  },

  retention: {
    notChosenTitle: "Scegli per quanto tempo conservare i documenti",
    notChosenBody:
      "Finora i documenti restavano salvati senza scadenza. Finché non scegli, non viene cancellato nulla. Ti consigliamo 30 giorni.",
    bannerAction: "Scegli ora",
    bannerLater: "Più tardi",

    title: "Conservazione dei documenti",
    intro:
      "Per quanto tempo Mirvessa tiene i documenti salvati su questo computer. Passato il tempo scelto, il documento (testo, risposta dell'AI e dati di ripristino) viene cancellato automaticamente. Il tempo si conta dal giorno in cui il documento è stato creato.",
    opt7: "7 giorni",
    opt30: "30 giorni",
    opt90: "90 giorni",
    opt365: "1 anno",
    optNever: "Non cancellare mai",
    currentLabel: "Scelta attuale",
    defaultNote: "Impostazione predefinita: 30 giorni. Puoi cambiarla in qualsiasi momento.",
    neverNote: "Con «Non cancellare mai» i documenti restano su questo computer finché non li elimini tu.",
    confirmShorter: "Con questa scelta verranno cancellati subito {n} documenti. L'operazione non si può annullare.",
    confirmYes: "Conferma",
    confirmCancel: "Annulla",
    registryTotal: "Documenti cancellati automaticamente finora: {n}",
    registryLast: "Ultima cancellazione automatica:",
    registryNone: "Nessuna cancellazione automatica finora.",
    limitNote:
      "La cancellazione toglie i dati dall'archivio di Mirvessa e compatta il file. Non può garantire che copie di vecchi blocchi non restino sul disco (ad esempio su unità SSD o in copie di sicurezza del sistema): per questo i dati dell'archivio sono sempre cifrati.",
    saveError: "Non è stato possibile salvare la scelta.",
    unavailable: "L'archivio locale non è disponibile.",
  },

  politicaRilettura: {
    title: "Rilettura prima dell'uscita",
    intro:
      "Il riconoscimento automatico non vede tutto: nelle prove su documenti mai visti prima lascia passare circa un dato su otto, soprattutto nomi, date e documenti esteri. Rileggere il testo protetto prima che vada all'AI o in un file è l'unico modo per accorgersene.",
    groupLabel: "Quando chiedere la rilettura",
    optSempre: "Sempre",
    descSempre:
      "Ogni testo protetto si rilegge e si conferma prima di essere inviato all'AI, copiato o esportato. È la scelta consigliata.",
    optQuandoServe: "Solo quando serve",
    descQuandoServe:
      "La rilettura si chiede solo se il testo parla ancora di argomenti delicati (salute, fede, giustizia…) o se il controllo finale lascia un rischio medio. Negli altri casi il testo esce subito: i dati che il riconoscimento non ha visto possono uscire senza che nessuno li abbia visti.",
    defaultNote: "Impostazione predefinita: Sempre. Vale dal prossimo controllo finale.",
    auditNote: "Ogni cambio di questa scelta viene annotato nel registro delle operazioni.",
    saved: "Scelta salvata.",
    saveError: "Non è stato possibile salvare la scelta.",
    unavailable: "L'archivio locale non è disponibile: la rilettura resta sempre richiesta.",
  },

  auditLog: {
    title: "Registro delle operazioni",
    intro:
      "Mirvessa annota ogni volta che una corrispondenza fra segnaposto e dati veri viene creata, usata per ripristinare, negata, eliminata o lasciata scadere. Il registro non contiene testi, nomi, codici né chiavi: solo data, tipo di operazione, esito e un'impronta anonima della corrispondenza. Ogni riga è legata alla precedente, così una modifica o una cancellazione si nota.",
    entries: "{n} operazioni registrate",
    intact: "Catena integra: nessuna riga alterata, tolta o riordinata.",
    broken: "Attenzione: la catena si interrompe alla riga {n}. Il registro è stato modificato o è danneggiato.",
    empty: "Nessuna operazione registrata finora.",
    lastEvents: "Ultime operazioni",
    exportButton: "Esporta il registro (per il DPO)",
    exported: "Registro esportato: {n} righe.",
    exportError: "Esportazione non riuscita.",
    unavailable: "Il registro non è disponibile in questo momento.",
    limitNote:
      "La catena dimostra che il registro è coerente con sé stesso, non che nessuno l'abbia riscritto per intero: per una prova verso terzi, esportalo periodicamente e conservane una copia altrove.",
    events: {
      mapping_creato: "Corrispondenza creata",
      ripristino_riuscito: "Dati veri ripristinati",
      ripristino_negato: "Ripristino negato",
      ripristino_errore: "Ripristino non riuscito",
      mapping_eliminato: "Corrispondenza eliminata",
      eliminazione_negata: "Eliminazione negata",
      mapping_scaduto: "Corrispondenza scaduta",
      revisione_argomenti_confermata: "Rilettura confermata",
      politica_rilettura_cambiata: "Rilettura prima dell'uscita cambiata",
    },
  },
} as const;

// The shape every catalogue has: the Italian groups and keys, each key a text or a group of texts.
type Testi<T> = { readonly [K in keyof T]: T[K] extends string ? string : Testi<T[K]> };
export type Catalogo = Testi<typeof it>;
