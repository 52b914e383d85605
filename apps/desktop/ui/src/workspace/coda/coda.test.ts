import { describe, expect, it } from "vitest";

import { it as itCat } from "../../i18n/it";
import {
  accoda as aggiungiPercorsi,
  aggiornaVoce,
  nomeDelFile as nomeDaPercorso,
  prossimaDaAnalizzare,
  riepilogoCoda,
  segnaAperto,
  testoStato,
  togliVoce,
  type VoceCoda,
} from "./coda";

const voce = (percorso: string, stato: VoceCoda["stato"], altro: Partial<VoceCoda> = {}): VoceCoda => ({
  percorso,
  nome: nomeDaPercorso(percorso),
  stato,
  ...altro,
});

describe("file queue", () => {
  it("names an entry after the last component of its path", () => {
    const casi: [string, string][] = [
      ["/dati/contratto.docx", "contratto.docx"],
      ["C:\\Documenti\\verbale.pdf", "verbale.pdf"],
      ["/dati/cartella/", "/dati/cartella/"],
      ["nota.txt", "nota.txt"],
    ];
    for (const [percorso, nome] of casi) expect(nomeDaPercorso(percorso), percorso).toBe(nome);
  });

  it("adds each path once, also within one batch", () => {
    const tre = ["/a/uno.txt", "/a/due.txt", "/a/tre.txt"];
    let coda = aggiungiPercorsi([], [...tre, "/a/uno.txt"]);
    coda = aggiornaVoce(coda, "/a/due.txt", { stato: "non-leggibile", errore: "rotto" });
    coda = aggiungiPercorsi(coda, tre);
    expect(coda).toEqual([
      voce("/a/uno.txt", "in-attesa"),
      voce("/a/due.txt", "non-leggibile", { errore: "rotto" }),
      voce("/a/tre.txt", "in-attesa"),
    ]);
    expect(togliVoce(coda, "/a/due.txt").map((v) => v.percorso)).toEqual(["/a/uno.txt", "/a/tre.txt"]);
  });

  it("keeps at most one entry open, the one before becoming analysed", () => {
    const coda = [voce("/a", "aperto"), voce("/b", "in-attesa"), voce("/c", "non-leggibile")];
    expect(segnaAperto(coda, "/b").map((v) => v.stato)).toEqual(["analizzato", "aperto", "non-leggibile"]);
  });

  it("takes the next waiting entry only while none is being analysed", () => {
    type Caso = { stati: VoceCoda["stato"][]; prossima: string | null };
    const casi: Caso[] = [
      { stati: ["aperto", "in-attesa", "in-attesa"], prossima: "/1" },
      { stati: ["in-analisi", "in-attesa"], prossima: null },
      { stati: ["analizzato", "non-leggibile"], prossima: null },
      { stati: [], prossima: null },
    ];
    for (const c of casi) {
      const coda = c.stati.map((s, i) => voce(`/${i}`, s));
      expect(prossimaDaAnalizzare(coda)?.percorso ?? null, c.stati.join()).toBe(c.prossima);
    }
  });

  it("counts the analysed and opened entries; unreadable ones count as neither done nor waiting", () => {
    const coda = [
      voce("/1", "aperto"),
      voce("/2", "analizzato", { quanti: 3 }),
      voce("/3", "non-leggibile"),
      voce("/4", "in-analisi"),
      voce("/5", "in-attesa"),
    ];
    expect(riepilogoCoda(coda)).toEqual({ totale: 5, daFare: 2, analizzati: 2, finita: false });
    const provate = aggiornaVoce(aggiornaVoce(coda, "/4", { stato: "non-leggibile" }), "/5", { stato: "analizzato", quanti: 0 });
    expect(riepilogoCoda(provate)).toEqual({ totale: 5, daFare: 0, analizzati: 3, finita: true });
  });

  it("reads each state", () => {
    const casi: [VoceCoda, string][] = [
      [voce("/1", "in-attesa"), "in attesa"],
      [voce("/1", "in-analisi"), "sto leggendo…"],
      [voce("/1", "aperto"), "aperto"],
      [voce("/1", "non-leggibile", { errore: "x" }), "non si apre"],
      [voce("/1", "analizzato", { quanti: 0 }), "nessun dato personale"],
      [voce("/1", "analizzato", { quanti: 3 }), "3 dati personali"],
      [voce("/1", "analizzato"), "analizzato"],
    ];
    for (const [v, testo] of casi) expect(testoStato(v, itCat.coda)).toBe(testo);
  });
});
