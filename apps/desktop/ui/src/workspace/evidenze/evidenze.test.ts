import { describe, expect, it } from "vitest";

import { gruppoColore } from "./classificatore";
import { contieneSegnaposto, posizioneDaByte, segmentiEvidenze, segmentiProtetti } from "./segmenti";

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
