import { afterEach, describe, expect, it, vi } from "vitest";

import {
  avvisoPrincipale,
  blocchiMarkdown,
  CLASSE_DI_ETICHETTA,
  classeChip,
  condizioni,
  leggiSelezione,
  motivoRevisione,
  pezzi,
  riduttoreChat,
  scegliFornitore,
  scegliModello,
  statoDiControllo,
  statoInizialeChat,
  tokenDistinti,
  type AzioneChat,
  type Ingressi,
  type SintesiControllo,
  type StatoChat,
  type StatoFornitore,
} from "./logica";

const BASE: Ingressi = {
  documentoProtetto: "Contratto di [PERSONA_1].",
  sessionId: "s1",
  mappingCifrato: "m1",
  puoUscire: true,
  motivoBlocco: null,
  statoArrivato: true,
  fornitore: "openai",
};

describe("derived conditions and notices", () => {
  it.each<[string, Partial<Ingressi>, string | null, boolean]>([
    ["nothing protected", { documentoProtetto: "  \n " }, "Proteggi prima un documento o un testo: la chat lavora sul testo protetto.", true],
    [
      "gate closed with a reason",
      { puoUscire: false, motivoBlocco: "Controllo finale in corso." },
      "Chat non disponibile: Controllo finale in corso.",
      true,
    ],
    [
      "gate closed without a reason",
      { puoUscire: false },
      "Chat non disponibile: il controllo finale non è stato superato",
      true,
    ],
    ["a reason with an open gate", { motivoBlocco: "x" }, "Chat non disponibile: x", true],
    [
      "irreversible",
      { sessionId: null, mappingCifrato: null },
      "La chat funziona con la modalità Reversibile: nella modalità Irreversibile non esiste un mapping per proteggere anche i tuoi messaggi.",
      true,
    ],
    ["no connected provider", { fornitore: null }, "Collega le chiavi API per chattare con un modello.", false],
    ["status not arrived yet", { fornitore: null, statoArrivato: false }, null, false],
    ["everything in place", {}, null, false],
  ])("%s", (_caso, modifica, avviso, disabilitato) => {
    const ingressi = { ...BASE, ...modifica };
    const c = condizioni(ingressi);
    expect(avvisoPrincipale(c, ingressi.motivoBlocco)).toBe(avviso);
    expect(c.composerDisabilitato).toBe(disabilitato);
  });

  it.each<[Partial<Ingressi>, boolean]>([
    [{}, false],
    [{ sessionId: null }, true],
    [{ mappingCifrato: null }, true],
  ])("real data unavailable for %o", (modifica, atteso) => {
    expect(condizioni({ ...BASE, ...modifica }).datiVeriNonDisponibili).toBe(atteso);
  });
});

describe("model choice", () => {
  it.each<[string[], { fornitore?: string; modello?: string }, string]>([
    [["a", "b", "c"], {}, "b"],
    [["a", "b"], {}, "a"],
    [["a"], {}, "a"],
    [[], {}, ""],
    [["a", "m1", "c"], { fornitore: "anthropic", modello: "m1" }, "m1"],
    [["a", "b", "c"], { fornitore: "anthropic", modello: "m1" }, "b"],
    [["a", "m1", "c", "d"], { fornitore: "openai", modello: "c" }, "m1"],
    [["a", "m1", "c"], { fornitore: "anthropic" }, "m1"],
  ])("%o with the stored %o gives %s", (modelli, salvata, atteso) => {
    expect(scegliModello(modelli, "anthropic", salvata)).toBe(atteso);
  });
});

describe("provider choice", () => {
  const stato = (...connessi: string[]): StatoFornitore[] =>
    ["openai", "anthropic", "google"].map((codice) => ({
      codice,
      nome: codice,
      collegata: connessi.includes(codice),
      modelli_predefiniti: [],
    }));
  it.each<[StatoFornitore[], string | null, string | undefined, string | null]>([
    [stato("openai", "google"), "google", "openai", "google"],
    [stato("openai", "google"), "anthropic", "google", "google"],
    [stato("openai", "google"), null, "anthropic", "openai"],
    [stato("anthropic"), null, undefined, "anthropic"],
    [stato(), "openai", "openai", null],
    [[], null, undefined, null],
  ])("case %#", (lista, selezionato, salvato, atteso) => {
    expect(scegliFornitore(lista, selezionato, salvato)).toBe(atteso);
  });
});

// OpenAI and Google connected, Anthropic not.
const FORNITORI: StatoFornitore[] = [
  { codice: "openai", nome: "OpenAI", collegata: true, modelli_predefiniti: ["o-1"] },
  { codice: "anthropic", nome: "Anthropic (Claude)", collegata: false, modelli_predefiniti: ["a-1"] },
  { codice: "google", nome: "Google (Gemini)", collegata: true, modelli_predefiniti: ["g-1"] },
];

// A panel in the middle of a conversation: one exchange, its answer copied and saved, the
// real-data view open, a draft typed and waiting for its re-reading.
const inConversazione: StatoChat = {
  ...statoInizialeChat("m+"),
  fornitori: FORNITORI,
  erroreStato: "Servizio non raggiungibile.",
  fornitore: "google",
  elenco: { modelli: ["g-1", "g-2", "g-3"], origine: "fornitore", avviso: null },
  modello: "g-2",
  voci: [
    { id: "voce-1", ruolo: "utente", testoProtetto: "Chi è [PERSONA_1]?" },
    { id: "voce-2", ruolo: "assistente", testoProtetto: "[PERSONA_1] è il cliente." },
  ],
  contatore: 2,
  bozza: "E [PERSONA_2]?",
  erroreInvio: { tipo: "errore", testo: "Fornitore non raggiungibile." },
  conferma: { testo: "E [PERSONA_2]?", argomenti: ["salute"], motivo: "argomenti" },
  vista: "locale",
  valori: new Map([["[PERSONA_1]", "Mario Rossi"]]),
  esitiCopia: { "voce-2": "Copiato", "voce-9": "Copiato" },
  esitiSalvataggio: { "voce-2": "Salvato" },
};

type CasoChat = { nome: string; prima?: Partial<StatoChat>; azione: AzioneChat; atteso: Partial<StatoChat> };

const casiChat: CasoChat[] = [
  {
    nome: "the providers' status read ends its error and keeps the selected provider while connected",
    azione: { tipo: "statoLetto", lista: FORNITORI, salvato: "openai" },
    atteso: { erroreStato: null, fornitori: FORNITORI, fornitore: "google" },
  },
  {
    nome: "a status where the selected provider is no longer connected takes the stored one",
    azione: {
      tipo: "statoLetto",
      lista: FORNITORI.map((f) => ({ ...f, collegata: f.codice !== "google" })),
      salvato: "anthropic",
    },
    atteso: { fornitore: "anthropic" },
  },
  {
    nome: "a status that cannot be read shows its error and connects nobody",
    prima: { erroreStato: null },
    azione: { tipo: "statoNonLetto", errore: "Portachiavi bloccato.", salvato: "google" },
    atteso: { erroreStato: "Portachiavi bloccato.", fornitori: [], fornitore: null },
  },
  {
    nome: "the key dialog's list leaves a reading error shown",
    azione: { tipo: "statoCambiato", lista: FORNITORI.slice(0, 1), salvato: undefined },
    atteso: { erroreStato: "Servizio non raggiungibile.", fornitore: "openai" },
  },
  {
    nome: "a provider asked for its models shows none until they arrive",
    azione: { tipo: "modelliInAttesa" },
    atteso: { elenco: null, modello: "", fornitore: "google" },
  },
  {
    nome: "the models arriving take the stored model of their provider",
    azione: {
      tipo: "modelliArrivati",
      fornitore: "google",
      elenco: { modelli: ["g-1", "g-2", "g-3"], origine: "predefiniti", avviso: "Elenco non aggiornato." },
      salvata: { fornitore: "google", modello: "g-3" },
    },
    atteso: {
      modello: "g-3",
      elenco: { modelli: ["g-1", "g-2", "g-3"], origine: "predefiniti", avviso: "Elenco non aggiornato." },
    },
  },
  {
    nome: "the models arriving for a provider another's model is stored for take the middle one",
    azione: {
      tipo: "modelliArrivati",
      fornitore: "google",
      elenco: { modelli: ["g-1", "g-2", "g-3"], origine: "fornitore", avviso: null },
      salvata: { fornitore: "openai", modello: "g-3" },
    },
    atteso: { modello: "g-2" },
  },
  {
    nome: "a change of the draft drops the re-reading it waited for",
    azione: { tipo: "bozza", testo: "E [PERSONA_3]?" },
    atteso: { bozza: "E [PERSONA_3]?", conferma: null, erroreInvio: inConversazione.erroreInvio },
  },
  {
    nome: "a send starting clears the last error and the waiting re-reading",
    azione: { tipo: "invioIniziato" },
    atteso: { occupato: true, erroreInvio: null, conferma: null, bozza: "E [PERSONA_2]?" },
  },
  {
    nome: "a blocked draft keeps its text in the composer",
    prima: { occupato: true, erroreInvio: null, conferma: null },
    azione: { tipo: "invioBloccato" },
    atteso: {
      erroreInvio: {
        tipo: "bloccato",
        testo: "Il messaggio contiene ancora dati personali che non sono riuscito a proteggere. Non l'ho inviato.",
      },
      bozza: "E [PERSONA_2]?",
      occupato: true,
    },
  },
  {
    nome: "an exchange adds the question and the answer under new ids, empties the draft, takes the mapping",
    prima: { occupato: true, conferma: null },
    azione: { tipo: "scambioRiuscito", domanda: "E [PERSONA_2]?", risposta: "Il fornitore.", mapping: "m++" },
    atteso: {
      voci: [
        ...inConversazione.voci,
        { id: "voce-3", ruolo: "utente", testoProtetto: "E [PERSONA_2]?" },
        { id: "voce-4", ruolo: "assistente", testoProtetto: "Il fornitore." },
      ],
      contatore: 4,
      bozza: "",
      mapping: "m++",
      occupato: true,
    },
  },
  {
    nome: "an exchange after a new conversation numbers on",
    prima: { voci: [] },
    azione: { tipo: "scambioRiuscito", domanda: "Ciao", risposta: "Salve", mapping: "m+" },
    atteso: {
      voci: [
        { id: "voce-3", ruolo: "utente", testoProtetto: "Ciao" },
        { id: "voce-4", ruolo: "assistente", testoProtetto: "Salve" },
      ],
    },
  },
  {
    nome: "a failed send shows the command's text",
    azione: { tipo: "invioFallito", messaggio: "Chiave non valida." },
    atteso: { erroreInvio: { tipo: "errore", testo: "Chiave non valida." } },
  },
  {
    nome: "a new conversation forgets the exchanges and their outcomes, not the provider, draft or mapping",
    azione: { tipo: "nuovaConversazione" },
    atteso: {
      voci: [],
      valori: new Map(),
      erroreInvio: null,
      conferma: null,
      vista: "anonima",
      esitiCopia: {},
      esitiSalvataggio: {},
      contatore: 2,
      fornitore: "google",
      modello: "g-2",
      bozza: "E [PERSONA_2]?",
      mapping: "m+",
    },
  },
  {
    nome: "a copy's outcome expiring drops only that answer's line",
    azione: { tipo: "esitoCopiaScaduto", id: "voce-2" },
    atteso: { esitiCopia: { "voce-9": "Copiato" } },
  },
  {
    nome: "a save's outcome stands beside the other answers'",
    azione: { tipo: "esitoSalvataggio", id: "voce-4", testo: "Annullato" },
    atteso: { esitiSalvataggio: { "voce-2": "Salvato", "voce-4": "Annullato" } },
  },
];

describe("riduttoreChat", () => {
  it.each(casiChat)("$nome", ({ prima, azione, atteso }) => {
    expect(riduttoreChat({ ...inConversazione, ...prima }, azione)).toMatchObject(atteso);
  });

  it("changes nothing it is not asked to", () => {
    expect(riduttoreChat(inConversazione, { tipo: "vista", vista: "anonima" })).toEqual({
      ...inConversazione,
      vista: "anonima",
    });
  });
});

describe("the stored selection", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    window.localStorage.clear();
  });

  it.each<[string, object]>([
    ["[", {}],
    ["3", {}],
    ["null", {}],
    ['["openai"]', {}],
    ['"openai"', {}],
    ['{"fornitore":"anthropic","modello":"m1"}', { fornitore: "anthropic", modello: "m1" }],
    ['{"fornitore":"google","modello":7}', { fornitore: "google" }],
  ])("%s reads as %o", (testo, atteso) => {
    window.localStorage.setItem("mirvessa.chat.selezione", testo);
    expect(leggiSelezione()).toEqual(atteso);
  });

  it("reads as empty when the storage refuses", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("SecurityError");
    });
    expect(leggiSelezione()).toEqual({});
  });
});

describe("final check of a draft", () => {
  const sintesi = (modifica: Partial<SintesiControllo>): SintesiControllo => ({
    blocked: false,
    risk: "Basso",
    argomenti_particolari: [],
    revisione_obbligatoria: false,
    motivo_revisione: null,
    ...modifica,
  });
  it.each<[SintesiControllo | null, string]>([
    [null, "errore"],
    [sintesi({}), "sicuro"],
    [sintesi({ risk: "Medio" }), "da-verificare"],
    [sintesi({ risk: "Alto" }), "bloccato"],
    [sintesi({ blocked: true, risk: "Basso" }), "bloccato"],
    [sintesi({ risk: "basso" }), "errore"],
  ])("state of %o is %s", (s, atteso) => {
    expect(statoDiControllo(s)).toBe(atteso);
  });

  it.each<[SintesiControllo | null, string | null]>([
    [null, null],
    [sintesi({}), null],
    [sintesi({ argomenti_particolari: ["salute"] }), "argomenti"],
    [sintesi({ argomenti_particolari: ["salute"], revisione_obbligatoria: false }), "argomenti"],
    [sintesi({ revisione_obbligatoria: true, motivo_revisione: "politica" }), "politica"],
    [sintesi({ revisione_obbligatoria: true, motivo_revisione: "rischio_medio" }), "rischio_medio"],
    [sintesi({ revisione_obbligatoria: true, motivo_revisione: "altro" }), "politica"],
    [sintesi({ revisione_obbligatoria: true, motivo_revisione: null }), "politica"],
    [sintesi({ revisione_obbligatoria: false, motivo_revisione: "politica" }), null],
  ])("review reason of %o is %s", (s, atteso) => {
    expect(motivoRevisione(s)).toBe(atteso);
  });
});

describe("placeholder tokens", () => {
  it.each<[string, string]>([
    ["DATA_NASCITA", "person"],
    ["PERSONA", "person"],
    ["CODICE_FISCALE", "document"],
    ["INDIRIZZO_IP", "technical"],
    ["CONDANNA_PENALE", "health"],
    ["FOO", "other"],
  ])("the label %s has the class %s", (etichetta, classe) => {
    expect(classeChip(etichetta)).toBe(classe);
  });

  it("knows 71 labels in eight classes", () => {
    expect(CLASSE_DI_ETICHETTA.size).toBe(71);
    expect(new Set(CLASSE_DI_ETICHETTA.values()).size).toBe(8);
  });

  it.each<[string, unknown[]]>([
    ["[DATA_NASCITA_1]", [{ tipo: "token", token: "[DATA_NASCITA_1]", etichetta: "DATA_NASCITA" }]],
    ["[FOO_1]", [{ tipo: "token", token: "[FOO_1]", etichetta: "FOO" }]],
    ["[PERSONA]", [{ tipo: "testo", testo: "[PERSONA]" }]],
    ["[persona_1] [_1] [P_]", [{ tipo: "testo", testo: "[persona_1] [_1] [P_]" }]],
    [
      "a [EMAIL_12], b",
      [
        { tipo: "testo", testo: "a " },
        { tipo: "token", token: "[EMAIL_12]", etichetta: "EMAIL" },
        { tipo: "testo", testo: ", b" },
      ],
    ],
  ])("%s is cut into %o", (testo, atteso) => {
    expect(pezzi(testo)).toEqual(atteso);
  });

  it("collects the distinct tokens in order of first appearance", () => {
    expect(tokenDistinti(["[B_2] e [A_1]", "[A_1] poi [C_3]", "[B_2]"])).toEqual(["[B_2]", "[A_1]", "[C_3]"]);
  });
});

describe("minimal markdown", () => {
  const semplice = (testo: string) => [{ grassetto: false, testo }];
  it.each<[string, unknown[]]>([
    ["## Titolo", [{ tipo: "titolo", contenuto: semplice("Titolo") }]],
    ["   ###### Sei", [{ tipo: "titolo", contenuto: semplice("Sei") }]],
    ["    # x", [{ tipo: "paragrafo", contenuto: semplice("    # x") }]],
    ["#senza spazio", [{ tipo: "paragrafo", contenuto: semplice("#senza spazio") }]],
    ["####### sette", [{ tipo: "paragrafo", contenuto: semplice("####### sette") }]],
    ["- a\n- b", [{ tipo: "elenco", ordinato: false, voci: [semplice("a"), semplice("b")] }]],
    ["* a\n• b", [{ tipo: "elenco", ordinato: false, voci: [semplice("a"), semplice("b")] }]],
    ["1) x", [{ tipo: "elenco", ordinato: true, voci: [semplice("x")] }]],
    [
      "1. x\n- y",
      [
        { tipo: "elenco", ordinato: true, voci: [semplice("x")] },
        { tipo: "elenco", ordinato: false, voci: [semplice("y")] },
      ],
    ],
    [
      "- a\n\n- b",
      [
        { tipo: "elenco", ordinato: false, voci: [semplice("a")] },
        { tipo: "elenco", ordinato: false, voci: [semplice("b")] },
      ],
    ],
    [
      "- a\ntesto\n- b",
      [
        { tipo: "elenco", ordinato: false, voci: [semplice("a")] },
        { tipo: "paragrafo", contenuto: semplice("testo") },
        { tipo: "elenco", ordinato: false, voci: [semplice("b")] },
      ],
    ],
    [
      "uno\ndue\n\ntre",
      [
        { tipo: "paragrafo", contenuto: semplice("uno\ndue") },
        { tipo: "paragrafo", contenuto: semplice("tre") },
      ],
    ],
    [
      "a **b** c",
      [
        {
          tipo: "paragrafo",
          contenuto: [
            { grassetto: false, testo: "a " },
            { grassetto: true, testo: "b" },
            { grassetto: false, testo: " c" },
          ],
        },
      ],
    ],
    ["**a*b**", [{ tipo: "paragrafo", contenuto: semplice("**a*b**") }]],
    ["**a\nb**", [{ tipo: "paragrafo", contenuto: semplice("**a\nb**") }]],
    ["<b>x</b>", [{ tipo: "paragrafo", contenuto: semplice("<b>x</b>") }]],
  ])("%j reads as %j", (testo, atteso) => {
    expect(blocchiMarkdown(testo)).toEqual(atteso);
  });
});
