// The records the workspace exchanges with the back end, as the commands write them. They are
// held as received and sent back unchanged: nothing here rebuilds a record field by field.

export type LivelloConfidenza = "Low" | "Medium" | "High";
export type StatoRevisione = "Pending" | "Confirmed" | "Rejected" | "Edited";

// One finding; `start` and `end` are byte offsets into the UTF-8 text that was analysed.
export type DetectedEntity = {
  id: string;
  category: string;
  original_value: string;
  start: number;
  end: number;
  source: string;
  confidence: LivelloConfidenza;
  deterministically_validated: boolean;
  review_status: StatoRevisione;
  placeholder: string | null;
};

// What a detection scanned with. Its `impronta_testo` is a 64-bit number the back end writes as a
// string of digits: the record is kept as it came and goes back as it came.
export type CoperturaScansione = {
  dizionari_usati: string[];
  dizionari_mancanti: string[];
  ner_attivo: boolean;
  ner_modello: string;
  voci_vocabolario: number;
  impronta_testo: string | number;
};

export type Lacuna = { tipo: string; dove: string; motivo: string };
export type Avviso = { tipo: string; dove: string; messaggio: string };
export type Copertura = { esito: "completa" } | { esito: "parziale"; lacune?: Lacuna[] } | { esito: string; lacune?: Lacuna[] };

export type LoadDocumentResponse = {
  text: string;
  file_name: string;
  format: string;
  pages: number;
  percorso: string;
  da_ocr: boolean;
  pages_estimated: boolean;
  copertura?: Copertura | null;
  avvisi?: Avviso[] | null;
};

export type DetectEntitiesResponse = {
  entities: DetectedEntity[];
  ner_ran: boolean;
  ner_error: string | null;
  ner_model: string | null;
  ner_license: string | null;
  dictionaries_used: string[];
  coverage: CoperturaScansione;
};

export type ProtectResponse = {
  protected_text: string;
  session_id: string | null;
  mapping_cifrato: string | null;
};

export type MotivoRevisione = "argomenti" | "politica" | "rischio_medio";

export type LeakFindingSummary = {
  category: string;
  value: string;
  start: number;
  end: number;
  severity: string;
};

export type LeakScanSummary = {
  blocked: boolean;
  risk: string;
  residual_count: number;
  findings_count: number;
  findings: LeakFindingSummary[];
  argomenti_particolari: string[];
  revisione_obbligatoria: boolean;
  motivo_revisione: string | null;
};

// One loaded dictionary pack, as the back end lists it.
export type DictionaryInfo = {
  id: string;
  name: string;
  version: string;
  description: string;
  language: string;
  pattern_count: number;
  enabled: boolean;
};

// A term of the personal vocabulary, as the back end stores it.
export type VoceVocabolario = {
  id: string;
  termine: string;
  alias: string[];
  categoria: string;
  lingua: string;
  priorita: number;
  note: string | null;
  attivo: boolean;
  creato_il: string;
  modificato_il: string;
  provenienza: string;
  modalita: string;
  parola_intera: boolean;
  rilevamenti: number;
};
export type Vocabolario = { schema_version: number; voci: VoceVocabolario[] };

// A term to add to the personal vocabulary.
export type NuovaVoce = Pick<
  VoceVocabolario,
  "termine" | "alias" | "categoria" | "lingua" | "priorita" | "note" | "parola_intera" | "provenienza"
>;
