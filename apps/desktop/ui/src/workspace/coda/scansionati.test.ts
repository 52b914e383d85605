import { describe, expect, it } from "vitest";

import { en } from "../../i18n/en";
import { it as itCat } from "../../i18n/it";
import {
  conteggiPerGruppo,
  etichettaCategoria,
  etichettaFonte,
  filtra,
  FILTRI_INIZIALI,
  rigaDettaglio,
  situazioneBarra,
  validazione,
  type EntitaScansionata,
} from "./scansionati";

const e = (id: string, category: string, altro: Partial<EntitaScansionata> = {}): EntitaScansionata => ({
  id,
  category,
  original_value: id,
  source: "DeterministicRule",
  confidence: "High",
  deterministically_validated: false,
  review_status: "Pending",
  ...altro,
});

describe("scan bar", () => {
  it("names the situation and the detail line", () => {
    type Caso = { n: number; riassunto: { blocked: boolean; risk: string } | null; situazione: string; riga: string };
    const casi: Caso[] = [
      { n: 2, riassunto: { blocked: true, risk: "Basso" }, situazione: "bloccata", riga: "2 elementi rilevati · Rischio residuo: basso" },
      { n: 1, riassunto: { blocked: false, risk: "Alto" }, situazione: "bloccata", riga: "1 elemento rilevato · Rischio residuo: alto" },
      { n: 3, riassunto: { blocked: false, risk: "Medio" }, situazione: "daVerificare", riga: "3 elementi rilevati · Rischio residuo: medio" },
      { n: 0, riassunto: { blocked: false, risk: "Basso" }, situazione: "completata", riga: "0 elementi rilevati · Rischio residuo: basso" },
      { n: 0, riassunto: { blocked: false, risk: "?" }, situazione: "completata", riga: "0 elementi rilevati" },
      { n: 0, riassunto: { blocked: false, risk: "toString" }, situazione: "completata", riga: "0 elementi rilevati" },
      { n: 4, riassunto: null, situazione: "rilevatiNonControllati", riga: "4 elementi rilevati" },
      { n: 0, riassunto: null, situazione: "nessuna", riga: "0 elementi rilevati" },
    ];
    for (const c of casi) {
      expect(situazioneBarra(c.n, c.riassunto)).toBe(c.situazione);
      expect(rigaDettaglio(c.n, c.riassunto, itCat.scanBar)).toBe(c.riga);
    }
  });
});

describe("scanned items", () => {
  it("counts the findings not rejected by group, in order of first appearance", () => {
    const entita = [
      e("1", "Email"),
      e("2", "CodiceFiscale"),
      e("3", "NomeCompleto", { review_status: "Rejected" }),
      e("4", "Pec"),
      e("5", "NumeroPratica"),
      e("6", "Iban", { review_status: "Rejected" }),
    ];
    expect(conteggiPerGruppo(entita)).toEqual([
      ["catContacts", 2],
      ["catFiscalCodes", 1],
      ["catDocuments", 1],
    ]);
  });

  it("labels categories and sources", () => {
    expect(etichettaCategoria("NumeroPratica", itCat.entityCategories)).toBe("Numero Pratica");
    expect(etichettaCategoria("CodiceFiscale", itCat.entityCategories)).toBe("Codice fiscale");
    expect(etichettaFonte("PersonalVocabulary", itCat.sources)).toBe("PersonalVocabulary");
    expect(etichettaFonte("DeterministicRule", en.sources)).toBe("Deterministic");
    expect(etichettaCategoria("Constructor", itCat.entityCategories)).toBe("Constructor");
    expect(etichettaFonte("toString", itCat.sources)).toBe("toString");
  });

  it("filters by status, source and confidence together", () => {
    const entita = [
      e("regola", "Email", { review_status: "Confirmed" }),
      e("ner", "NomeCompleto", { source: "GenericNer", confidence: "Medium" }),
      e("voc", "Azienda", { source: "PersonalVocabulary" }),
      e("man", "Azienda", { source: "ManualReview", review_status: "Rejected", confidence: "Low" }),
    ];
    type Caso = { filtri: Partial<typeof FILTRI_INIZIALI>; ids: string[] };
    const casi: Caso[] = [
      { filtri: {}, ids: ["regola", "ner", "voc", "man"] },
      { filtri: { stato: "verificate" }, ids: ["regola"] },
      { filtri: { stato: "da-rivedere" }, ids: ["ner", "voc"] },
      { filtri: { stato: "ignorate" }, ids: ["man"] },
      { filtri: { stato: "personalizzate" }, ids: ["man"] },
      { filtri: { fonte: "DeterministicRule" }, ids: ["regola"] },
      { filtri: { fonte: "GenericNer", affidabilita: "Medium" }, ids: ["ner"] },
      { filtri: { stato: "da-rivedere", affidabilita: "Low" }, ids: [] },
    ];
    for (const c of casi) {
      expect(filtra(entita, { ...FILTRI_INIZIALI, ...c.filtri }).map((x) => x.id), JSON.stringify(c.filtri)).toEqual(c.ids);
    }
  });

  it("tells validated, suspect and other findings", () => {
    expect(validazione({ deterministically_validated: true, source: "GenericNer" })).toBe("ok");
    expect(validazione({ deterministically_validated: false, source: "DeterministicRule" })).toBe("sospetta");
    expect(validazione({ deterministically_validated: false, source: "GenericNer" })).toBe("nonApplicabile");
  });
});
