// The records the AI commands take and answer, in a module of their own: the command map of the
// bridge and the chat panel both read them, and neither depends on the other for them.

export type StatoFornitore = {
  codice: string;
  nome: string;
  collegata: boolean;
  modelli_predefiniti: string[];
};

export type ElencoModelli = {
  modelli: string[];
  origine: "fornitore" | "predefiniti";
  avviso: string | null;
};

export type EsitoCollegamento = {
  codice: string;
  collegata: boolean;
  verificata: boolean;
  modelli: string[];
  avviso: string | null;
};

export type RispostaEstensione = { testo_protetto: string; mapping_cifrato: string };

export type MessaggioChat = { ruolo: "utente" | "assistente"; testo: string };

// What goes to the provider: only protected texts.
export type RichiestaChat = {
  fornitore: string;
  modello: string;
  documento_protetto: string;
  storico: MessaggioChat[];
  messaggio_protetto: string;
};

export type RispostaChat = { testo_protetto: string; token_ingresso: number; token_uscita: number };
