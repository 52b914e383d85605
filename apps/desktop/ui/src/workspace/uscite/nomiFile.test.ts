import { describe, expect, it } from "vitest";

import { estensioneTesto, nomeBase, opzioniAttestazione, pianoEsportazione } from "./nomiFile";

describe("names of the exits", () => {
  it("takes the text extension from the loaded file, txt otherwise", () => {
    const casi: [string | null, string][] = [
      ["dati.CSV", "csv"],
      ["elenco.tsv", "tsv"],
      ["contratto.docx", "txt"],
      ["csv", "txt"],
      [null, "txt"],
    ];
    for (const [nome, atteso] of casi) expect(estensioneTesto(nome), String(nome)).toBe(atteso);
  });

  it("drops only the last extension", () => {
    const casi: [string, string][] = [
      ["verbale.bozza.docx", "verbale.bozza"],
      ["contratto", "contratto"],
      ["nota.", "nota."],
      [".bashrc", ""],
    ];
    for (const [nome, atteso] of casi) expect(nomeBase(nome), nome).toBe(atteso);
  });

  it("plans the export's dialog, title and format", () => {
    type Caso = { formato: "testo" | "docx" | "pdf"; file: string | null; percorso: string; filtro: string; titolo: string };
    const casi: Caso[] = [
      { formato: "pdf", file: "contratto.docx", percorso: "contratto-protetto.pdf", filtro: "PDF", titolo: "contratto — Documento protetto" },
      { formato: "testo", file: "dati.CSV", percorso: "dati-protetto.csv", filtro: "CSV", titolo: "dati — Documento protetto" },
      { formato: "testo", file: null, percorso: "Nuovo documento-protetto.txt", filtro: "TXT", titolo: "Nuovo documento — Documento protetto" },
      { formato: "docx", file: "verbale.bozza.docx", percorso: "verbale.bozza-protetto.docx", filtro: "DOCX", titolo: "verbale.bozza — Documento protetto" },
    ];
    for (const c of casi) {
      const piano = pianoEsportazione(c.formato, c.file, "Nuovo documento", "Documento protetto");
      expect(piano).toEqual({
        defaultPath: c.percorso,
        filters: [{ name: c.filtro, extensions: [c.percorso.split(".").pop()] }],
        title: c.titolo,
        format: c.formato,
      });
    }
  });

  it("names the attestation after the analysed file", () => {
    expect(opzioniAttestazione("pdf", "contratto.docx")).toEqual({
      defaultPath: "contratto-attestazione.pdf",
      filters: [{ name: "PDF", extensions: ["pdf"] }],
    });
  });
});
