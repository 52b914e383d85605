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
