import { describe, expect, it } from "vitest";

import { en } from "../../i18n/en";
import { it as itCat } from "../../i18n/it";
import {
  CHIAVI_MOTIVO,
  cancelloAperto,
  chiaviMotivo,
  motivoBlocco,
  motivoCancello,
  puoUscire,
  testoChiave,
  type IngressoCancello,
} from "./cancello";

const FRESCO: IngressoCancello = {
  statoControllo: "sicuro",
  isScanStale: false,
  ocrConfirmationPending: false,
  gapsAcknowledgementPending: false,
  reviewPending: false,
  motivoRevisione: null,
};

const STALE =
  "Il documento o i dizionari sono cambiati dopo l'analisi: quanto vedi non corrisponde più al risultato che otterresti adesso.";

type Caso = { nome: string; ingresso: Partial<IngressoCancello>; aperto: boolean; motivo?: string };

const CASI: Caso[] = [
  { nome: "sicuro, fresh, nothing pending", ingresso: {}, aperto: true },
  { nome: "da-verificare without a review", ingresso: { statoControllo: "da-verificare" }, aperto: true },
  {
    nome: "a stale scan comes before a pending OCR confirmation",
    ingresso: { isScanStale: true, ocrConfirmationPending: true },
    aperto: false,
    motivo: STALE,
  },
  {
    nome: "a stale scan comes before a blocked state",
    ingresso: { statoControllo: "bloccato", isScanStale: true },
    aperto: false,
    motivo: STALE,
  },
  {
    nome: "OCR confirmation before unread parts",
    ingresso: { ocrConfirmationPending: true, gapsAcknowledgementPending: true },
    aperto: false,
    motivo:
      "Copia ed esportazione restano impedite finché non confermi di aver riletto il documento. La modifica resta libera.",
  },
  {
    nome: "unread parts",
    ingresso: { gapsAcknowledgementPending: true },
    aperto: false,
    motivo: "Copia ed esportazione restano impedite finché non prendi atto di cosa manca. La modifica resta libera.",
  },
  {
    nome: "a pending review of topics",
    ingresso: { reviewPending: true, motivoRevisione: "argomenti" },
    aperto: false,
    motivo:
      "Il testo parla ancora di argomenti delicati (salute, fede, giustizia…): copia, esportazione e chat restano impedite finché non confermi di averlo riletto.",
  },
  {
    nome: "a pending review for the policy",
    ingresso: { statoControllo: "da-verificare", reviewPending: true, motivoRevisione: "rischio_medio" },
    aperto: false,
    motivo:
      "Il testo protetto va riletto prima di uscire: copia, esportazione e chat restano impedite finché non confermi di averlo riletto.",
  },
  {
    nome: "blocked",
    ingresso: { statoControllo: "bloccato" },
    aperto: false,
    motivo:
      "Il controllo finale ha trovato dati sensibili ancora presenti nel testo protetto: copia ed esportazione sono impedite finché non vengono risolti.",
  },
  {
    nome: "error",
    ingresso: { statoControllo: "errore" },
    aperto: false,
    motivo:
      "Il controllo finale non è riuscito a completarsi. Copia ed esportazione restano impedite: Mirvessa non può garantire che il testo sia protetto, e preferisce fermarsi piuttosto che rassicurarti a torto.",
  },
  { nome: "running", ingresso: { statoControllo: "in-corso" }, aperto: false, motivo: "Controllo finale in corso." },
  {
    nome: "not run",
    ingresso: { statoControllo: "non-eseguito" },
    aperto: false,
    motivo: "Il controllo finale non è ancora stato eseguito su questo testo.",
  },
];

describe("exit gate", () => {
  for (const caso of CASI) {
    it(caso.nome, () => {
      const ingresso = { ...FRESCO, ...caso.ingresso };
      expect(cancelloAperto(ingresso)).toBe(caso.aperto);
      expect(puoUscire("[PERSONA_1]", ingresso)).toBe(caso.aperto);
      expect(puoUscire("", ingresso)).toBe(false);
      expect(motivoBlocco("", ingresso, itCat)).toBeNull();
      if (caso.motivo !== undefined) {
        expect(motivoCancello(ingresso, itCat)).toBe(caso.motivo);
        expect(motivoBlocco("[PERSONA_1]", ingresso, itCat)).toBe(caso.motivo);
      } else {
        expect(motivoBlocco("[PERSONA_1]", ingresso, itCat)).toBeNull();
      }
    });
  }

  it.each<[string, Partial<IngressoCancello>, string[]]>([
    ["an open gate", {}, []],
    [
      "a scan protected under the default policy",
      { ocrConfirmationPending: true, reviewPending: true, motivoRevisione: "politica" },
      ["scansione.bloccato", "rilettura.bloccato"],
    ],
    [
      "every pending condition and a running check",
      { isScanStale: true, gapsAcknowledgementPending: true, reviewPending: true, motivoRevisione: "argomenti", statoControllo: "in-corso" },
      ["coverage.staleWhy", "estrazione.bloccato", "argomenti.bloccato", "leakGate.running"],
    ],
  ])("lists every reason of %s once, in the order of the first", (_nome, ingresso, attese) => {
    expect(chiaviMotivo({ ...FRESCO, ...ingresso })).toEqual(attese);
  });

  it("reads every reason from both catalogues", () => {
    for (const chiave of CHIAVI_MOTIVO) {
      for (const catalogo of [itCat, en]) expect(testoChiave(catalogo, chiave)).not.toBe(chiave);
    }
  });
});
