// The chat panel's pure parts: the records of the AI commands (tipiChat.ts), the conditions derived from the
// panel's inputs, the stored selection, the provider and model choice, the panel's state with the
// one reducer that changes it, the final check of a protected draft, the placeholder tokens with
// their colour classes, the answers' minimal markdown and the lines a save ends with. Nothing here
// touches the page or the back end but the guarded local storage.
import { CHIAVI, leggi, scrivi } from "../memoriaLocale";
import type { EsitoSalvataggio } from "../salvaTesto";
import type { MotivoRevisione } from "../workspace/tipi";
import type { StatoFornitore, ElencoModelli } from "./tipiChat";

export type {
  ElencoModelli,
  EsitoCollegamento,
  MessaggioChat,
  RichiestaChat,
  RispostaChat,
  RispostaEstensione,
  StatoFornitore,
} from "./tipiChat";


// The final check of a draft is read as the workspace reads it.
export type { MotivoRevisione };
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

// ---- The panel's state and the one reducer that changes it ----

export type ErroreInvio = { tipo: "bloccato" | "errore"; testo: string };
export type Conferma = { testo: string; argomenti: string[]; motivo: MotivoRevisione };

export type StatoChat = {
  // The providers' status; null until the first reading has answered.
  fornitori: StatoFornitore[] | null;
  erroreStato: string | null;
  fornitore: string | null;
  // The selected provider's models; null while they are asked for.
  elenco: ElencoModelli | null;
  modello: string;
  voci: Voce[];
  // The answers numbered so far: ids are never given twice, not even after a new conversation.
  contatore: number;
  bozza: string;
  occupato: boolean;
  erroreInvio: ErroreInvio | null;
  // A protected draft waiting for the person's re-reading.
  conferma: Conferma | null;
  vista: Vista;
  // The real value of every token the session knows, for the real-data view.
  valori: ReadonlyMap<string, string>;
  // The session's encrypted mapping, as the exchanges have grown it.
  mapping: string | null;
  dialogoAperto: boolean;
  // By answer id, the line shown beside it after a copy, and below it after a save.
  esitiCopia: Record<string, string>;
  esitiSalvataggio: Record<string, string>;
  salvataggioInCorso: boolean;
};

export function statoInizialeChat(mappingCifrato: string | null): StatoChat {
  return {
    fornitori: null,
    erroreStato: null,
    fornitore: null,
    elenco: null,
    modello: "",
    voci: [],
    contatore: 0,
    bozza: "",
    occupato: false,
    erroreInvio: null,
    conferma: null,
    vista: "anonima",
    valori: new Map(),
    mapping: mappingCifrato,
    dialogoAperto: false,
    esitiCopia: {},
    esitiSalvataggio: {},
    salvataggioInCorso: false,
  };
}

// `salvato` and `salvata` are the selection stored between runs, read when the answer arrived.
export type AzioneChat =
  // The providers' status read: a reading error is over.
  | { tipo: "statoLetto"; lista: StatoFornitore[]; salvato: string | undefined }
  // The reading failed: the error is shown and no provider is connected.
  | { tipo: "statoNonLetto"; errore: string; salvato: string | undefined }
  // The key dialog's list after a key was stored or removed: a reading error stays shown.
  | { tipo: "statoCambiato"; lista: StatoFornitore[]; salvato: string | undefined }
  | { tipo: "modelliInAttesa" }
  // The models asked for `fornitore`.
  | { tipo: "modelliArrivati"; fornitore: string; elenco: ElencoModelli; salvata: Selezione }
  | { tipo: "fornitoreScelto"; codice: string }
  | { tipo: "modelloScelto"; modello: string }
  | { tipo: "valoriLetti"; valori: ReadonlyMap<string, string> }
  | { tipo: "bozza"; testo: string }
  | { tipo: "invioIniziato" }
  | { tipo: "invioBloccato" }
  | { tipo: "confermaRichiesta"; conferma: Conferma }
  // The draft went out as `domanda` and `risposta` came back; `mapping` is the session's grown one.
  | { tipo: "scambioRiuscito"; domanda: string; risposta: string; mapping: string }
  | { tipo: "invioFallito"; messaggio: string }
  | { tipo: "invioFinito" }
  | { tipo: "nuovaConversazione" }
  | { tipo: "vista"; vista: Vista }
  | { tipo: "dialogo"; aperto: boolean }
  | { tipo: "esitoCopia"; id: string; testo: string }
  | { tipo: "esitoCopiaScaduto"; id: string }
  | { tipo: "salvataggioIniziato" }
  | { tipo: "esitoSalvataggio"; id: string; testo: string }
  | { tipo: "salvataggioFinito" };

function conFornitori(stato: StatoChat, lista: StatoFornitore[], salvato: string | undefined): StatoChat {
  return { ...stato, fornitori: lista, fornitore: scegliFornitore(lista, stato.fornitore, salvato) };
}

export function riduttoreChat(stato: StatoChat, azione: AzioneChat): StatoChat {
  switch (azione.tipo) {
    case "statoLetto":
      return conFornitori({ ...stato, erroreStato: null }, azione.lista, azione.salvato);
    case "statoNonLetto":
      return conFornitori({ ...stato, erroreStato: azione.errore }, [], azione.salvato);
    case "statoCambiato":
      return conFornitori(stato, azione.lista, azione.salvato);
    case "modelliInAttesa":
      if (stato.elenco === null && stato.modello === "") return stato;
      return { ...stato, elenco: null, modello: "" };
    case "modelliArrivati":
      return {
        ...stato,
        elenco: azione.elenco,
        modello: scegliModello(azione.elenco.modelli, azione.fornitore, azione.salvata),
      };
    case "fornitoreScelto":
      return { ...stato, fornitore: azione.codice };
    case "modelloScelto":
      return { ...stato, modello: azione.modello };
    case "valoriLetti":
      return { ...stato, valori: azione.valori };
    case "bozza":
      return { ...stato, bozza: azione.testo, conferma: null };
    case "invioIniziato":
      return { ...stato, erroreInvio: null, conferma: null, occupato: true };
    case "invioBloccato":
      return { ...stato, erroreInvio: { tipo: "bloccato", testo: TESTO_BLOCCATO } };
    case "confermaRichiesta":
      return { ...stato, conferma: azione.conferma };
    case "scambioRiuscito": {
      const domanda: Voce = { id: `voce-${stato.contatore + 1}`, ruolo: "utente", testoProtetto: azione.domanda };
      const replica: Voce = { id: `voce-${stato.contatore + 2}`, ruolo: "assistente", testoProtetto: azione.risposta };
      return {
        ...stato,
        voci: [...stato.voci, domanda, replica],
        contatore: stato.contatore + 2,
        bozza: "",
        mapping: azione.mapping,
      };
    }
    case "invioFallito":
      return { ...stato, erroreInvio: { tipo: "errore", testo: azione.messaggio } };
    case "invioFinito":
      return { ...stato, occupato: false };
    case "nuovaConversazione":
      return {
        ...stato,
        voci: [],
        valori: new Map(),
        erroreInvio: null,
        conferma: null,
        vista: "anonima",
        esitiCopia: {},
        esitiSalvataggio: {},
      };
    case "vista":
      return { ...stato, vista: azione.vista };
    case "dialogo":
      return { ...stato, dialogoAperto: azione.aperto };
    case "esitoCopia":
      return { ...stato, esitiCopia: { ...stato.esitiCopia, [azione.id]: azione.testo } };
    case "esitoCopiaScaduto": {
      const esitiCopia = { ...stato.esitiCopia };
      delete esitiCopia[azione.id];
      return { ...stato, esitiCopia };
    }
    case "salvataggioIniziato":
      return { ...stato, salvataggioInCorso: true };
    case "esitoSalvataggio":
      return { ...stato, esitiSalvataggio: { ...stato.esitiSalvataggio, [azione.id]: azione.testo } };
    case "salvataggioFinito":
      return { ...stato, salvataggioInCorso: false };
  }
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
