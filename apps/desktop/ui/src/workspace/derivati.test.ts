import { describe, expect, it } from "vitest";

import { it as catalogo } from "../i18n/it";
import { en } from "../i18n/en";
import { riassunto } from "../prova/dati";
import {
  criticalPending,
  elencoArgomenti,
  modalitaInviata,
  motivoRevisione,
  paroleAltraScrittura,
  partiNonLette,
  reviewPending,
  statoDelControllo,
  type StatoControllo,
} from "./derivati";
import type { Copertura, DetectedEntity, LeakScanSummary, MotivoRevisione } from "./tipi";

const summary = riassunto;

function entita(campi: Partial<DetectedEntity>): DetectedEntity {
  return {
    id: "e1",
    category: "CodiceFiscale",
    original_value: "RSSMRA85T10H501O",
    start: 0,
    end: 16,
    source: "DeterministicRule",
    confidence: "Low",
    deterministically_validated: false,
    review_status: "Pending",
    placeholder: null,
    ...campi,
  };
}

describe("statoDelControllo", () => {
  const casi: { nome: string; summary: LeakScanSummary | null; atteso: StatoControllo }[] = [
    { nome: "no summary", summary: null, atteso: "errore" },
    { nome: "blocked with risk Basso", summary: summary({ blocked: true, risk: "Basso" }), atteso: "bloccato" },
    { nome: "Basso", summary: summary({ risk: "Basso" }), atteso: "sicuro" },
    { nome: "Medio", summary: summary({ risk: "Medio" }), atteso: "da-verificare" },
    { nome: "Alto", summary: summary({ risk: "Alto" }), atteso: "bloccato" },
    { nome: "an unknown risk", summary: summary({ risk: "X" }), atteso: "errore" },
    {
      nome: "topics with blocked",
      summary: summary({ blocked: true, risk: "Alto", argomenti_particolari: ["salute"] }),
      atteso: "bloccato",
    },
  ];
  it.each(casi)("$nome → $atteso", ({ summary, atteso }) => {
    expect(statoDelControllo(summary)).toBe(atteso);
  });
});

describe("motivoRevisione", () => {
  const casi: { nome: string; summary: LeakScanSummary | null; atteso: MotivoRevisione | null }[] = [
    { nome: "no summary", summary: null, atteso: null },
    { nome: "topics with blocked", summary: summary({ blocked: true, argomenti_particolari: ["salute"] }), atteso: "argomenti" },
    {
      nome: "topics whatever the reason says",
      summary: summary({ argomenti_particolari: ["salute"], revisione_obbligatoria: true, motivo_revisione: "politica" }),
      atteso: "argomenti",
    },
    { nome: "not required", summary: summary({ revisione_obbligatoria: false, motivo_revisione: "politica" }), atteso: null },
    { nome: "required, politica", summary: summary({ revisione_obbligatoria: true, motivo_revisione: "politica" }), atteso: "politica" },
    {
      nome: "required, rischio_medio",
      summary: summary({ revisione_obbligatoria: true, motivo_revisione: "rischio_medio" }),
      atteso: "rischio_medio",
    },
    { nome: "required, an unknown reason", summary: summary({ revisione_obbligatoria: true, motivo_revisione: "x" }), atteso: "politica" },
    { nome: "required, no reason", summary: summary({ revisione_obbligatoria: true, motivo_revisione: null }), atteso: "politica" },
  ];
  it.each(casi)("$nome → $atteso", ({ summary, atteso }) => {
    expect(motivoRevisione(summary)).toBe(atteso);
  });
});

describe("reviewPending", () => {
  const politica = summary({ revisione_obbligatoria: true, motivo_revisione: "politica" });
  const casi = [
    { nome: "no reason", leak: summary({}), confermato: null, atteso: false },
    { nome: "reason, nothing confirmed", leak: politica, confermato: null, atteso: true },
    { nome: "confirmed for this text", leak: politica, confermato: "[PERSONA_1] scrive", atteso: false },
    { nome: "confirmed for another text", leak: politica, confermato: "[PERSONA_2] scrive", atteso: true },
  ];
  it.each(casi)("$nome → $atteso", ({ leak, confermato, atteso }) => {
    expect(
      reviewPending({ leakScanResult: leak, argomentiConfermatiPer: confermato, protectedText: "[PERSONA_1] scrive" }),
    ).toBe(atteso);
  });
});

describe("elencoArgomenti", () => {
  const casi = [
    { argomenti: ["salute", "dati genetici"], nomi: catalogo.argomenti.nomi, atteso: "salute, dati genetici" },
    { argomenti: ["salute", "dati genetici"], nomi: en.argomenti.nomi, atteso: "health, genetic data" },
    { argomenti: ["salute", "ignoto"], nomi: en.argomenti.nomi, atteso: "health, ignoto" },
    { argomenti: ["toString"], nomi: en.argomenti.nomi, atteso: "toString" },
    { argomenti: [], nomi: en.argomenti.nomi, atteso: "" },
  ];
  it.each(casi)("$argomenti → $atteso", ({ argomenti, nomi, atteso }) => {
    expect(elencoArgomenti(argomenti, nomi)).toBe(atteso);
  });

  it("names the nine topics in both catalogues, the Italian names being the ids", () => {
    const ids = Object.keys(catalogo.argomenti.nomi);
    expect(ids).toHaveLength(9);
    expect(Object.values(catalogo.argomenti.nomi)).toEqual(ids);
    expect(Object.keys(en.argomenti.nomi)).toEqual(ids);
  });
});

describe("paroleAltraScrittura", () => {
  const rilievo = (category: string, value: string) => ({ category, value, start: 1, end: 2, severity: "Medio" });
  const casi = [
    { findings: [rilievo("ScritturaNonLatina", "أحمد كريم"), rilievo("NomeCompleto", "Anna")], atteso: "أحمد كريم" },
    { findings: [rilievo("ScritturaNonLatina", "Иван"), rilievo("ScritturaNonLatina", "Иван")], atteso: "Иван" },
    { findings: ["α1", "α2", "α3", "α4", "α5", "α6"].map((v) => rilievo("ScritturaNonLatina", v)), atteso: "α1, α2, α3, α4, α5, …" },
    { findings: [rilievo("PlaceholderAlterato", "[x]")], atteso: "" },
    { findings: [], atteso: "" },
  ];
  it.each(casi)("$atteso", ({ findings, atteso }) => {
    expect(paroleAltraScrittura(summary({ findings }))).toBe(atteso);
  });

  it("reads nothing off a missing summary or one stored without findings", () => {
    expect(paroleAltraScrittura(null)).toBe("");
    expect(paroleAltraScrittura({} as LeakScanSummary)).toBe("");
  });
});

describe("criticalPending", () => {
  const casi: { nome: string; entita: DetectedEntity[]; atteso: boolean }[] = [
    { nome: "a Low Pending CodiceFiscale", entita: [entita({})], atteso: true },
    ...["PartitaIva", "Email", "Telefono", "Iban", "CartaCredito"].map((category) => ({
      nome: `a Low Pending ${category}`,
      entita: [entita({ category })],
      atteso: true,
    })),
    { nome: "a Low Pending name", entita: [entita({ category: "NomeCompleto" })], atteso: false },
    { nome: "a Medium Pending CodiceFiscale", entita: [entita({ confidence: "Medium" })], atteso: false },
    { nome: "a Low Confirmed CodiceFiscale", entita: [entita({ review_status: "Confirmed" })], atteso: false },
    { nome: "a Low Rejected CodiceFiscale", entita: [entita({ review_status: "Rejected" })], atteso: false },
    { nome: "no finding", entita: [], atteso: false },
  ];
  it.each(casi)("$nome → $atteso", ({ entita, atteso }) => {
    expect(criticalPending(entita)).toBe(atteso);
  });
});

describe("partiNonLette", () => {
  const lacuna = { tipo: "pagina_solo_immagine", dove: "pagina 2", motivo: "solo immagine" };
  const casi: { nome: string; copertura: Copertura | null | undefined; quante: number }[] = [
    { nome: "no record", copertura: undefined, quante: 0 },
    { nome: "null", copertura: null, quante: 0 },
    { nome: "complete", copertura: { esito: "completa" }, quante: 0 },
    { nome: "partial with one gap", copertura: { esito: "parziale", lacune: [lacuna] }, quante: 1 },
    { nome: "partial without gaps", copertura: { esito: "parziale" }, quante: 0 },
    { nome: "complete with a stray list", copertura: { esito: "completa", lacune: [lacuna] } as Copertura, quante: 0 },
  ];
  it.each(casi)("$nome → $quante", ({ copertura, quante }) => {
    expect(partiNonLette(copertura)).toHaveLength(quante);
  });
});

describe("modalitaInviata", () => {
  it.each([
    ["reversibile", "pseudonymize"],
    ["irreversibile", "anonymize"],
  ] as const)("%s → %s", (modalita, atteso) => {
    expect(modalitaInviata(modalita)).toBe(atteso);
  });
});
