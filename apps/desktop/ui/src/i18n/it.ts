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
