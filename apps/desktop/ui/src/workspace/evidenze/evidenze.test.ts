import { describe, expect, it } from "vitest";

import { gruppoColore } from "./classificatore";
import { inPezzi, type Pezzo } from "./pezzi";
import {
  contieneSegnaposto,
  convertitoreDaByte,
  posizioneDaByte,
  segmentiEvidenze,
  segmentiProtetti,
  type SegmentoEvidenza,
} from "./segmenti";

const entita = (id: string, start: number, end: number, original_value: string, category = "NomeCompleto") => ({
  id,
  category,
  original_value,
  start,
  end,
});

describe("highlight classifier", () => {
  it("gives the first group with a keyword contained in the name", () => {
    const casi: [string, string][] = [
      ["CartaCredito", "finanziario"],
      ["Patente", "azienda"], // through "ente"
      ["IndirizzoIp", "contatto"],
      ["NomeCompleto", "persona"],
      ["ContoCorrente", "finanziario"],
      ["NumeroPratica", "documento"],
      ["EMAIL_1", "contatto"],
      ["IBAN_2", "finanziario"],
      ["PERSONA_1", "altro"],
      ["CARTA_CREDITO_1", "altro"],
      ["Citta", "contatto"],
    ];
    for (const [nome, gruppo] of casi) expect(gruppoColore(nome), nome).toBe(gruppo);
  });
});

describe("byte offsets to string positions", () => {
  it("walks the UTF-8 lengths of the characters", () => {
    const casi: [string, number, number][] = [
      ["Caffè Rossi", 7, 6],
      ["Caffè Rossi", 12, 11],
      ["Caffè Rossi", 99, 11],
      ["a😀b", 5, 3],
      ["a😀b", 6, 4],
      ["", 3, 0],
    ];
    for (const [testo, byte, posizione] of casi) expect(posizioneDaByte(testo, byte), `${testo}@${byte}`).toBe(posizione);
  });
});

describe("byte offsets of one text, many at a time", () => {
  // Offsets in any order, also inside a character, before the start and past the end: each
  // answer is the one walked from the start.
  const offsets = [0, 1, 3, 7, 6, 2, 12, 5, 40, 9, -1, 4, 11, 8, 10];
  it.each([
    ["ASCII", "Mario Rossi"],
    ["accented letters", "Caffè à Niccolò"],
    ["a pair of surrogates", "a😀b😀c"],
    ["lone surrogates", "x\ud800y\udc00z\ud800"],
    ["three-byte characters", "€ 12 — ok"],
    ["empty", ""],
  ])("agree with the walk from the start for %s", (_caso, testo) => {
    const converti = convertitoreDaByte(testo);
    for (const byte of offsets) expect(converti(byte), `${testo}@${byte}`).toBe(posizioneDaByte(testo, byte));
  });
});

describe("highlighted view", () => {
  it("marks exactly the finding's characters in a text with accents", () => {
    const rossi = entita("e1", 7, 12, "Rossi");
    expect(segmentiEvidenze("Caffè Rossi", [rossi])).toEqual([
      { tipo: "testo", testo: "Caffè " },
      { tipo: "entita", entita: rossi },
    ]);
  });

  it("takes the findings by start and keeps the text after the last one", () => {
    const testo = "Già 😀 Anna e Luca, ciao";
    const luca = entita("b", 17, 21, "Luca");
    const anna = entita("a", 10, 14, "Anna");
    expect(segmentiEvidenze(testo, [luca, anna])).toEqual([
      { tipo: "testo", testo: "Già 😀 " },
      { tipo: "entita", entita: anna },
      { tipo: "testo", testo: " e " },
      { tipo: "entita", entita: luca },
      { tipo: "testo", testo: ", ciao" },
    ]);
  });
});

describe("protected view", () => {
  const testo = "è [PERSONA_1] 12345678";
  it("marks the characters of a high finding and makes placeholders chips", () => {
    expect(segmentiProtetti(testo, [{ start: 15, end: 23, severity: "Alto" }])).toEqual([
      { tipo: "testo", testo: "è " },
      { tipo: "segnaposto", testo: "[PERSONA_1]", interno: "PERSONA_1" },
      { tipo: "testo", testo: " " },
      ..."12345678".split("").map((c) => ({ tipo: "rischio", testo: c })),
    ]);
  });

  it("leaves findings without a place, or not high, unmarked", () => {
    const attesi = [
      { tipo: "testo", testo: "è " },
      { tipo: "segnaposto", testo: "[PERSONA_1]", interno: "PERSONA_1" },
      { tipo: "testo", testo: " 12345678" },
    ];
    expect(segmentiProtetti(testo, [{ start: 0, end: 0, severity: "Alto" }])).toEqual(attesi);
    expect(segmentiProtetti(testo, [{ start: 15, end: 23, severity: "Medio" }])).toEqual(attesi);
  });

  it("tells selections holding a placeholder-like run", () => {
    expect(contieneSegnaposto("Mario [PERSONA_1] e")).toBe(true);
    expect(contieneSegnaposto("[persona_1]")).toBe(false);
    expect(contieneSegnaposto("Acme Srl")).toBe(false);
  });
});

describe("protected view, high-risk spans", () => {
  it("marks the characters of overlapping spans once and leaves a placeholder inside a span a chip", () => {
    // "è" is two bytes: "[PERSONA_1]" takes bytes 3-13, "12" bytes 15-16.
    const testo = "è [PERSONA_1] 12 x";
    const segmenti = segmentiProtetti(testo, [
      { start: 14, end: 17, severity: "Alto" },
      { start: 15, end: 16, severity: "Alto" },
      { start: 2, end: 5, severity: "Alto" },
    ]);
    expect(segmenti).toEqual([
      { tipo: "testo", testo: "è" },
      { tipo: "rischio", testo: " " },
      { tipo: "segnaposto", testo: "[PERSONA_1]", interno: "PERSONA_1" },
      { tipo: "rischio", testo: " " },
      { tipo: "rischio", testo: "1" },
      { tipo: "rischio", testo: "2" },
      { tipo: "testo", testo: " x" },
    ]);
  });
});

describe("long views in pieces", () => {
  const testo = (s: SegmentoEvidenza) => (s.tipo === "testo" ? s.testo : s.entita.original_value);
  const marca = (id: string, valore: string): SegmentoEvidenza => ({
    tipo: "entita",
    entita: { id, category: "NomeCompleto", original_value: valore, start: 0, end: 0 },
  });
  const piano = (t: string): SegmentoEvidenza => ({ tipo: "testo", testo: t });
  const cuciti = (pezzi: Pezzo<SegmentoEvidenza>[]) => pezzi.map((p) => p.segmenti.map(testo).join(""));

  it.each<[string, SegmentoEvidenza[], { caratteri: number; segmenti: number }, string[]]>([
    [
      "a run longer than a piece is cut after the first line break past its size",
      [piano("aaaa\nbb\ncccccc\ndd\ne")],
      { caratteri: 6, segmenti: 100 },
      ["aaaa\nbb\n", "cccccc\n", "dd\ne"],
    ],
    [
      "a piece full of segments ends at the next line break, never inside a mark",
      [piano("a "), marca("1", "Rossi\nMario"), piano(" b"), marca("2", "Verdi"), piano(" c\nd\n"), marca("3", "Bianchi")],
      { caratteri: 1000, segmenti: 3 },
      ["a Rossi\nMario bVerdi c\n", "d\nBianchi"],
    ],
    [
      "a text without line breaks stays one piece",
      [piano("uno due tre quattro cinque sei sette")],
      { caratteri: 5, segmenti: 1 },
      ["uno due tre quattro cinque sei sette"],
    ],
    ["no segments, one empty piece", [], { caratteri: 5, segmenti: 1 }, [""]],
  ])("%s", (_caso, segmenti, misura, attesi) => {
    const pezzi = inPezzi(segmenti, testo, misura);
    expect(cuciti(pezzi)).toEqual(attesi);
    // Every piece but the last ends just after a line break; the marks stay whole, in order.
    for (const p of pezzi.slice(0, -1)) expect(p.segmenti.map(testo).join("").endsWith("\n")).toBe(true);
    const marchi = pezzi.flatMap((p) => p.segmenti).filter((s) => s.tipo === "entita");
    expect(marchi).toEqual(segmenti.filter((s) => s.tipo === "entita"));
  });
});
