// The stored-document records of the encrypted local store, as the storage commands send and
// receive them.

export const STATI_DOCUMENTO = [
  "Originale",
  "InRevisione",
  "Protetto",
  "Ripristinato",
  "Archiviato",
  "ErroreRecuperabile",
] as const;

export type DocumentStatus = (typeof STATI_DOCUMENTO)[number];

// The sixteen keys in the order the store writes and reads them; the last seven texts may be null.
export type StoredDocument = {
  id: string;
  nome: string;
  stato: DocumentStatus;
  creato_il: string;
  modificato_il: string;
  lingua_analisi: string;
  dizionari: string[];
  num_pagine: number;
  pagine_stimate: boolean;
  testo_originale: string | null;
  testo_protetto: string | null;
  risposta_ai: string | null;
  testo_ripristinato: string | null;
  entita_json: string | null;
  mapping_json: string | null;
  esito_leak_json: string | null;
};

// "nessuna" only on the page: the status call itself failed. `warning`: the latest listing's line
// about the stored documents it could not read, or null.
export type StorageStatus = {
  available: boolean;
  key_source: "keychain" | "file-locale" | "nessuna" | string;
  error: string | null;
  warning?: string | null;
};
