import { describe, expect, it } from "vitest";

import { en } from "./en";
import { it as italiano } from "./it";
import { riempi } from "./riempi";

type Gruppi = { readonly [chiave: string]: unknown };

const SEGNAPOSTO = /\{[A-Za-z]+\}/g;

// Every text of one catalogue, as "group.key" → text; a group of texts inside a group gives
// "group.key.inner" and so on.
function testi(gruppo: Gruppi, prefisso = "", voci = new Map<string, unknown>()): Map<string, unknown> {
  for (const [chiave, valore] of Object.entries(gruppo)) {
    const nome = prefisso + chiave;
    if (typeof valore === "object" && valore !== null && !Array.isArray(valore))
      testi(valore as Gruppi, `${nome}.`, voci);
    else voci.set(nome, valore);
  }
  return voci;
}

const segnaposti = (testo: string) => (testo.match(SEGNAPOSTO) ?? []).sort();

describe("the two catalogues", () => {
  const it_ = testi(italiano);
  const en_ = testi(en);

  it("have the same groups, in the same order", () => {
    expect(Object.keys(en)).toEqual(Object.keys(italiano));
  });

  it("have the same keys in every group, also in a group inside a group", () => {
    expect([...en_.keys()].sort()).toEqual([...it_.keys()].sort());
  });

  it("give every key a text, with the same placeholders in both languages, each at most once", () => {
    for (const [voce, testoIt] of it_) {
      const testoEn = en_.get(voce);
      expect(typeof testoIt, voce).toBe("string");
      expect(typeof testoEn, voce).toBe("string");
      expect((testoIt as string).trim(), voce).not.toBe("");
      expect((testoEn as string).trim(), voce).not.toBe("");
      const nomi = segnaposti(testoIt as string);
      expect(segnaposti(testoEn as string), voce).toEqual(nomi);
      expect(new Set(nomi).size, voce).toBe(nomi.length);
    }
  });
});

describe("riempi", () => {
  it.each([
    { testo: "{fatti} di {totale} analizzati", valori: { fatti: 3, totale: 5 }, atteso: "3 di 5 analizzati" },
    { testo: "{n} documenti", valori: { n: 0 }, atteso: "0 documenti" },
    { testo: "File {estensione} non supportato", valori: { estensione: ".odt" }, atteso: "File .odt non supportato" },
    { testo: "Trovati: {elenco}", valori: { elenco: "IBAN, {n}" }, atteso: "Trovati: IBAN, {n}" },
    { testo: "{elenco}: {n}", valori: { elenco: "{n}", n: 2 }, atteso: "{n}: 2" },
    { testo: "{n} e {n}", valori: { n: 2 }, atteso: "2 e {n}" },
    { testo: "{n} di {totale}", valori: { n: 1 }, atteso: "1 di {totale}" },
    { testo: "prezzo {n}", valori: { n: "$& $1 $$" }, atteso: "prezzo $& $1 $$" },
    { testo: "{n}", valori: { n: 1234567 }, atteso: "1234567" },
  ])("$testo with $valori gives $atteso", ({ testo, valori, atteso }) => {
    expect(riempi(testo, valori)).toBe(atteso);
  });
});
