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
} as const;

// The shape every catalogue has: the Italian groups and keys, each key a text or a table of texts
// (the topic names under `argomenti.nomi`).
type Testi<T> = { readonly [K in keyof T]: T[K] extends string ? string : Testi<T[K]> };
export type Catalogo = { readonly [G in keyof typeof it]: Testi<(typeof it)[G]> };
