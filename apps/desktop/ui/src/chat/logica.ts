// The chat panel's pure parts: the records of the AI commands, the conditions derived from the
// panel's inputs, the provider and model choice, the stored selection, the final check of a
// protected draft, the placeholder tokens with their colour classes and the answers' minimal
// markdown. Nothing here touches the page or the back end but the guarded local storage.
import { CHIAVI, leggi, scrivi } from "../memoriaLocale";
import type { EsitoSalvataggio } from "../salvaTesto";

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

// The final check of a draft is read as the workspace reads it.
export type { MotivoRevisione } from "../workspace/tipi";
export type { SintesiControllo, StatoControllo } from "../workspace/derivati";
export { motivoRevisione, statoDelControllo as statoDiControllo } from "../workspace/derivati";

export type Voce = { id: string; ruolo: "utente" | "assistente"; testoProtetto: string };

export type Vista = "anonima" | "locale";

export type Condizioni = {
  documentoVuoto: boolean;
  chatChiusa: boolean;
  irreversibile: boolean;
  composerDisabilitato: boolean;
  chiaviMancanti: boolean;
  datiVeriNonDisponibili: boolean;
};

export type Ingressi = {
  documentoProtetto: string;
  sessionId: string | null;
  mappingCifrato: string | null;
  puoUscire: boolean;
  motivoBlocco: string | null;
  statoArrivato: boolean;
  fornitore: string | null;
};

export function condizioni(i: Ingressi): Condizioni {
  const documentoVuoto = i.documentoProtetto.trim() === "";
  const chatChiusa = !documentoVuoto && (!i.puoUscire || i.motivoBlocco !== null);
  const irreversibile = !documentoVuoto && !chatChiusa && !i.mappingCifrato;
  return {
    documentoVuoto,
    chatChiusa,
    irreversibile,
    composerDisabilitato: documentoVuoto || chatChiusa || irreversibile,
    chiaviMancanti: i.statoArrivato && i.fornitore === null,
    datiVeriNonDisponibili: !i.sessionId || !i.mappingCifrato,
  };
}

export const AVVISO_DOCUMENTO_VUOTO = "Proteggi prima un documento o un testo: la chat lavora sul testo protetto.";
export const AVVISO_IRREVERSIBILE =
  "La chat funziona con la modalità Reversibile: nella modalità Irreversibile non esiste un mapping per proteggere anche i tuoi messaggi.";
export const AVVISO_CHIAVI_MANCANTI = "Collega le chiavi API per chattare con un modello.";

export function avvisoChatChiusa(motivo: string | null): string {
  return `Chat non disponibile: ${motivo ?? "il controllo finale non è stato superato"}`;
}

// The one notice that stands in place of the conversation's own, or null.
export function avvisoPrincipale(c: Condizioni, motivoBlocco: string | null): string | null {
  if (c.documentoVuoto) return AVVISO_DOCUMENTO_VUOTO;
  if (c.chatChiusa) return avvisoChatChiusa(motivoBlocco);
  if (c.irreversibile) return AVVISO_IRREVERSIBILE;
  if (c.chiaviMancanti) return AVVISO_CHIAVI_MANCANTI;
  return null;
}

// ---- Selection kept between runs ----

export type Selezione = { fornitore?: string; modello?: string };

export function leggiSelezione(): Selezione {
  const testo = leggi(CHIAVI.selezioneChat);
  if (testo === null) return {};
  let valore: unknown;
  try {
    valore = JSON.parse(testo);
  } catch {
    return {};
  }
  if (typeof valore !== "object" || valore === null || Array.isArray(valore)) return {};
  const { fornitore, modello } = valore as Record<string, unknown>;
  const selezione: Selezione = {};
  if (typeof fornitore === "string") selezione.fornitore = fornitore;
  if (typeof modello === "string") selezione.modello = modello;
  return selezione;
}

export function salvaSelezione(selezione: Selezione): void {
  scrivi(CHIAVI.selezioneChat, JSON.stringify(selezione));
}

// ---- Provider and model ----

export function collegati(stato: StatoFornitore[] | null): StatoFornitore[] {
  return (stato ?? []).filter((f) => f.collegata);
}

// The provider after a change of the status list: the one selected while still connected, else
// the stored one when connected, else the first connected one, else none.
export function scegliFornitore(
  stato: StatoFornitore[],
  selezionato: string | null,
  salvato: string | undefined,
): string | null {
  const connessi = collegati(stato);
  const connesso = (codice: string | null | undefined) => connessi.some((f) => f.codice === codice);
  if (connesso(selezionato)) return selezionato;
  if (connesso(salvato)) return salvato as string;
  return connessi[0]?.codice ?? null;
}

// The stored model when it belongs to this provider and is offered, else the middle of the list
// (the middle one of three tiers), "" for an empty list.
export function scegliModello(modelli: string[], fornitore: string, salvata: Selezione): string {
  if (salvata.fornitore === fornitore && salvata.modello !== undefined && modelli.includes(salvata.modello)) {
    return salvata.modello;
  }
  if (modelli.length === 0) return "";
  return modelli[Math.floor((modelli.length - 1) / 2)];
}

// ---- Final check of a protected draft ----

export const TESTO_BLOCCATO =
  "Il messaggio contiene ancora dati personali che non sono riuscito a proteggere. Non l'ho inviato.";

// ---- Placeholder tokens ----

export const MODELLO_TOKEN = /\[([A-Z][A-Z_]*)_(\d+)\]/g;

export type Pezzo = { tipo: "testo"; testo: string } | { tipo: "token"; token: string; etichetta: string };

// The text cut into plain runs and placeholder tokens, in order.
export function pezzi(testo: string): Pezzo[] {
  const risultato: Pezzo[] = [];
  let ultimo = 0;
  for (const trovato of testo.matchAll(MODELLO_TOKEN)) {
    const inizio = trovato.index ?? 0;
    if (inizio > ultimo) risultato.push({ tipo: "testo", testo: testo.slice(ultimo, inizio) });
    risultato.push({ tipo: "token", token: trovato[0], etichetta: trovato[1] });
    ultimo = inizio + trovato[0].length;
  }
  if (ultimo < testo.length) risultato.push({ tipo: "testo", testo: testo.slice(ultimo) });
  return risultato;
}

// The distinct tokens of the texts, in order of first appearance.
export function tokenDistinti(testi: string[]): string[] {
  const visti = new Set<string>();
  for (const trovato of testi.join("\n").matchAll(MODELLO_TOKEN)) visti.add(trovato[0]);
  return [...visti];
}

// Every token that has a local value replaced by it.
export function conValori(testo: string, valori: ReadonlyMap<string, string>): string {
  return testo.replace(MODELLO_TOKEN, (token) => valori.get(token) ?? token);
}

export type ClasseChip =
  | "person"
  | "contact"
  | "finance"
  | "company"
  | "document"
  | "location"
  | "health"
  | "technical"
  | "other";

const ETICHETTE: Record<Exclude<ClasseChip, "other">, string[]> = {
  person: ["PERSONA", "ETA", "GENERE", "NAZIONALITA", "DATA_NASCITA", "LUOGO_NASCITA"],
  contact: ["EMAIL", "PEC", "TELEFONO", "URL_PRIVATO"],
  finance: [
    "IBAN",
    "CONTO_CORRENTE",
    "COORDINATE_BANCARIE",
    "CARTA_CREDITO",
    "ASSEGNO",
    "IMPORTO",
    "STIPENDIO",
    "REDDITO",
  ],
  company: [
    "AZIENDA",
    "ENTE",
    "CLIENTE",
    "FORNITORE",
    "DATORE_LAVORO",
    "SEDE_AZIENDALE",
    "PARTITA_IVA",
    "REA",
    "CODICE_SDI",
  ],
  document: [
    "CODICE_FISCALE",
    "CARTA_IDENTITA",
    "PASSAPORTO",
    "PATENTE",
    "TESSERA_SANITARIA",
    "MATRICOLA",
    "NUMERO_CONTRATTO",
    "NUMERO_PRATICA",
    "NUMERO_PROCEDIMENTO",
    "NUMERO_PROTOCOLLO",
    "NUMERO_SENTENZA",
    "REPERTORIO",
    "RIFERIMENTO_CATASTALE",
    "FOGLIO",
    "PARTICELLA",
    "SUBALTERNO",
    "TARGA",
    "RUOLO",
  ],
  location: ["INDIRIZZO", "CITTA", "CAP", "PROVINCIA"],
  health: [
    "DIAGNOSI",
    "PATOLOGIA",
    "FARMACO",
    "TRATTAMENTO",
    "CARTELLA_CLINICA",
    "MEDICO",
    "STRUTTURA_SANITARIA",
    "ORIGINE_ETNICA",
    "CONVINZIONE_RELIGIOSA",
    "OPINIONE_POLITICA",
    "APPARTENENZA_SINDACALE",
    "VITA_SESSUALE",
    "DATO_GENETICO",
    "DATO_BIOMETRICO",
    "CONDANNA_PENALE",
  ],
  technical: ["API_KEY", "SECRET", "TOKEN", "PASSWORD", "HOSTNAME", "INDIRIZZO_IP", "IDENTIFICATIVO_DISPOSITIVO"],
};

export const CLASSE_DI_ETICHETTA: ReadonlyMap<string, ClasseChip> = new Map(
  (Object.entries(ETICHETTE) as [ClasseChip, string[]][]).flatMap(([classe, etichette]) =>
    etichette.map((etichetta) => [etichetta, classe] as const),
  ),
);

export function classeChip(etichetta: string): ClasseChip {
  return CLASSE_DI_ETICHETTA.get(etichetta) ?? "other";
}

// ---- Minimal markdown of the answers ----

export type Blocco =
  | { tipo: "titolo"; contenuto: Segmento[] }
  | { tipo: "elenco"; ordinato: boolean; voci: Segmento[][] }
  | { tipo: "paragrafo"; contenuto: Segmento[] };

// A run of text, bold or not; tokens inside become chips when rendered.
export type Segmento = { grassetto: boolean; testo: string };

const TITOLO = /^[ \t]{0,3}#{1,6}[ \t]+(.+)$/;
const VOCE_PUNTATA = /^[ \t]*[-*•][ \t]+(.+)$/;
const VOCE_NUMERATA = /^[ \t]*\d+[.)][ \t]+(.+)$/;
const GRASSETTO = /\*\*([^*\n]+)\*\*/g;

export function segmenti(testo: string): Segmento[] {
  const risultato: Segmento[] = [];
  let ultimo = 0;
  for (const trovato of testo.matchAll(GRASSETTO)) {
    const inizio = trovato.index ?? 0;
    if (inizio > ultimo) risultato.push({ grassetto: false, testo: testo.slice(ultimo, inizio) });
    risultato.push({ grassetto: true, testo: trovato[1] });
    ultimo = inizio + trovato[0].length;
  }
  if (ultimo < testo.length) risultato.push({ grassetto: false, testo: testo.slice(ultimo) });
  return risultato;
}

// The answer read line by line into headings, lists and paragraphs.
export function blocchiMarkdown(testo: string): Blocco[] {
  const blocchi: Blocco[] = [];
  let paragrafo: string[] | null = null;
  let elenco: { ordinato: boolean; voci: Segmento[][] } | null = null;
  const chiudiParagrafo = () => {
    if (paragrafo !== null) blocchi.push({ tipo: "paragrafo", contenuto: segmenti(paragrafo.join("\n")) });
    paragrafo = null;
  };
  const chiudiElenco = () => {
    if (elenco !== null) blocchi.push({ tipo: "elenco", ...elenco });
    elenco = null;
  };
  for (const riga of testo.split(/\r?\n/)) {
    if (riga.trim() === "") {
      chiudiParagrafo();
      chiudiElenco();
      continue;
    }
    const titolo = TITOLO.exec(riga);
    if (titolo) {
      chiudiParagrafo();
      chiudiElenco();
      blocchi.push({ tipo: "titolo", contenuto: segmenti(titolo[1]) });
      continue;
    }
    const puntata = VOCE_PUNTATA.exec(riga);
    const numerata = puntata ? null : VOCE_NUMERATA.exec(riga);
    const voce = puntata ?? numerata;
    if (voce) {
      chiudiParagrafo();
      const ordinato = numerata !== null;
      if (elenco !== null && (elenco as { ordinato: boolean }).ordinato !== ordinato) chiudiElenco();
      if (elenco === null) elenco = { ordinato, voci: [] };
      (elenco as { voci: Segmento[][] }).voci.push(segmenti(voce[1]));
      continue;
    }
    chiudiElenco();
    if (paragrafo === null) paragrafo = [];
    (paragrafo as string[]).push(riga);
  }
  chiudiParagrafo();
  chiudiElenco();
  return blocchi;
}

// ---- Saving an answer ----

// A failure's own text, or a general one when it brings none.
export function testoDelFallimento(errore: unknown): string {
  const testo = typeof errore === "string" ? errore.trim() : "";
  return testo !== "" ? testo : "Salvataggio non riuscito.";
}

// The line under an answer once its save is over.
export function esitoDelSalvataggio(salvataggio: EsitoSalvataggio): string {
  switch (salvataggio.esito) {
    case "salvato":
      return "Salvato";
    case "annullato":
      return "Annullato";
    case "fallito":
      return testoDelFallimento(salvataggio.errore);
  }
}
