import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { documento, entita, ponteFinto, rendiWorkspace, riassunto } from "../uscite/prova";

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  delete window.webkit;
});

const rilevati = (n: number) => ({
  entities: Array.from({ length: n }, (_, i) => entita(`e${i}`, "Email")),
  ner_ran: false,
  ner_error: null,
  ner_model: null,
  ner_license: null,
  dictionaries_used: [],
  coverage: { dizionari_usati: [], dizionari_mancanti: [], ner_attivo: false, ner_modello: "", voci_vocabolario: 0, impronta_testo: 1 },
});

// Files by name: a text telling how many findings it holds, or a load that fails.
function archivio(file: Record<string, number | string>) {
  return {
    load_document: (a: Record<string, unknown>) => {
      const percorso = String(a.path);
      const nome = percorso.split("/").pop()!;
      const contenuto = file[nome];
      if (typeof contenuto === "string") throw new Error(contenuto);
      return documento(nome, { text: `quanti=${contenuto}`, percorso });
    },
    detect_entities: (a: Record<string, unknown>) => rilevati(Number(String(a.text).split("=")[1])),
  };
}

const righe = () =>
  [...document.querySelectorAll(".coda-riga")].map((r) => [
    r.className.replace("coda-riga ", ""),
    r.querySelector(".coda-nome")!.textContent,
    r.querySelector(".coda-stato")!.textContent,
  ]);

function lasciaCadere(percorsi: string[]) {
  act(() => window.__mirvessaTrascinamento!({ type: "drop", paths: percorsi }));
}

describe("file queue", () => {
  it("lists three files picked twice once each; a single file shows no panel", async () => {
    const tre = ["/d/a.txt", "/d/b.txt", "/d/c.txt"];
    let scelta = ["/d/a.txt"];
    ponteFinto({ ...archivio({ "a.txt": 1, "b.txt": 2, "c.txt": 0 }), dialogOpen: () => scelta });
    rendiWorkspace();
    const area = screen.getByRole("button", { name: /Trascina qui il file/ });
    fireEvent.click(area);
    await waitFor(() => expect(document.querySelector(".editor-originale")!.textContent).toBe("quanti=1"));
    expect(document.querySelector(".coda-file")).toBeNull();
    scelta = tre;
    fireEvent.click(area);
    await screen.findByText("c.txt");
    fireEvent.click(area);
    await waitFor(() => expect(document.querySelector(".coda-avanzamento")!.textContent).toMatch(/^Tutti analizzati/));
    expect(righe().map((r) => r[1])).toEqual(["a.txt", "b.txt", "c.txt"]);
  });

  it("opens the first of five dropped files, analyses the others one at a time, and tells when all were tried", async () => {
    // Each file is in flight from its load to the end of its detection or its failure (the one
    // opened in the workspace only to the end of its load); the answers come late, so that two
    // analyses at once would overlap.
    let inVolo = 0;
    let massimo = 0;
    const tardi = () => new Promise((r) => setTimeout(r, 20));
    const base = archivio({ "1.txt": 0, "2.txt": 3, "3.txt": "Formato non supportato.", "4.txt": 1, "5.txt": "File illeggibile." });
    ponteFinto({
      load_document: async (a) => {
        massimo = Math.max(massimo, ++inVolo);
        await tardi();
        try {
          const caricato = base.load_document(a);
          if (a.path === "/d/1.txt") --inVolo;
          return caricato;
        } catch (errore) {
          --inVolo;
          throw errore;
        }
      },
      detect_entities: async (a) => {
        await tardi();
        --inVolo;
        return base.detect_entities(a);
      },
    });
    rendiWorkspace();
    await waitFor(() => expect(window.__mirvessaTrascinamento).toBeTypeOf("function"));
    lasciaCadere(["/d/1.txt", "/d/2.txt", "/d/3.txt", "/d/4.txt", "/d/5.txt"]);
    expect(document.querySelector(".coda-avanzamento")!.textContent).toBe("0 di 5 analizzati");
    await waitFor(() => expect(document.querySelector(".editor-originale")!.textContent).toBe("quanti=0"));
    await waitFor(() =>
      expect(document.querySelector(".coda-avanzamento")!.textContent).toBe(
        "Tutti analizzati. Aprili uno per uno per controllarli e liberarli.",
      ),
    );
    expect(massimo).toBe(1);
    // The first was opened at once, before the background analysis reached it.
    expect(righe()).toEqual([
      ["stato-aperto", "1.txt", "aperto"],
      ["stato-analizzato", "2.txt", "3 dati personali"],
      ["stato-non-leggibile", "3.txt", "non si apre"],
      ["stato-analizzato", "4.txt", "1 dati personali"],
      ["stato-non-leggibile", "5.txt", "non si apre"],
    ]);
    const illeggibile = document.querySelectorAll<HTMLButtonElement>(".coda-apri")[2];
    expect(illeggibile.title).toBe("Formato non supportato.");
    expect(illeggibile.disabled).toBe(true);
    expect(screen.queryByRole("alert")).toBeNull();

    fireEvent.click(document.querySelectorAll<HTMLButtonElement>(".coda-apri")[1]);
    await waitFor(() => expect(righe()[1][0]).toBe("stato-aperto"));
    expect(righe()[0]).toEqual(["stato-analizzato", "1.txt", "analizzato"]);
    expect(document.querySelectorAll<HTMLButtonElement>(".coda-apri")[1].disabled).toBe(true);
    fireEvent.click(document.querySelectorAll<HTMLButtonElement>(".coda-apri")[3]);
    await waitFor(() => expect(righe()[3][0]).toBe("stato-aperto"));
    expect(righe()[1]).toEqual(["stato-analizzato", "2.txt", "3 dati personali"]);
  });

  it("removes an entry and empties the list", async () => {
    ponteFinto(archivio({ "a.txt": 0, "b.txt": 0, "c.txt": 0 }));
    rendiWorkspace();
    await waitFor(() => expect(window.__mirvessaTrascinamento).toBeTypeOf("function"));
    lasciaCadere(["/d/a.txt", "/d/b.txt", "/d/c.txt"]);
    await screen.findByText("c.txt");
    fireEvent.click(within(document.querySelectorAll<HTMLElement>(".coda-riga")[1]).getByRole("button", { name: "Togli dall'elenco" }));
    expect(righe().map((r) => r[1])).toEqual(["a.txt", "c.txt"]);
    fireEvent.click(screen.getByRole("button", { name: "Svuota l'elenco" }));
    expect(document.querySelector(".coda-file")).toBeNull();
  });
});

describe("scan bar and scanned items", () => {
  const apriCassetto = () => fireEvent.click(screen.getByRole("button", { name: "Vedi elementi scansionati" }));
  const barra = () => document.querySelector(".scan-bar")!;

  it("reads a blocked summary of low risk, and nothing scanned", () => {
    ponteFinto();
    rendiWorkspace({
      analisi: { entities: [entita("a", "Email"), entita("b", "Iban")] },
      controllo: { leakScanResult: riassunto({ blocked: true, risk: "Basso" }) },
    });
    expect(barra().querySelector(".scan-bar-titolo")!.textContent).toBe("Protezione bloccata");
    expect(barra().querySelector(".scan-bar-dettaglio")!.textContent).toBe("2 elementi rilevati · Rischio residuo: basso");
    cleanup();
    rendiWorkspace();
    expect(barra().querySelector(".scan-bar-titolo")!.textContent).toBe("Nessuna scansione eseguita");
    expect(screen.getByRole("button", { name: "Vedi elementi scansionati" })).toHaveProperty("disabled", true);
  });

  it("lists the findings with their labels and filters them by source", () => {
    ponteFinto();
    rendiWorkspace({
      analisi: {
        entities: [
          entita("r1", "CodiceFiscale", { original_value: "RSSMRA80A01H501U" }),
          entita("p1", "NumeroPratica", { original_value: "PR-7", source: "GenericNer", confidence: "Medium" }),
          entita("v1", "Azienda", { original_value: "Acme", source: "PersonalVocabulary" }),
        ],
      },
    });
    apriCassetto();
    const dialogo = screen.getByRole("dialog", { name: "Elementi scansionati" });
    fireEvent.click(within(dialogo).getByRole("button", { name: "Mostra dettagli" }));
    const tabella = () =>
      [...dialogo.querySelectorAll(".scanned-row")].map((r) => [...r.querySelectorAll("td")].slice(0, 5).map((c) => c.textContent));
    expect(tabella()).toEqual([
      ["RSSMRA80A01H501U", "Codice fiscale", "Deterministico", "Alta", "Potenzialmente non valido"],
      ["PR-7", "Numero Pratica", "NER", "Media", "Non applicabile"],
      ["Acme", "Azienda", "PersonalVocabulary", "Alta", "Non applicabile"],
    ]);
    expect(within(dialogo).getByText("Potenzialmente non valido").getAttribute("title")).toBe(
      "Il codice di controllo non corrisponde",
    );
    const [fonte] = within(dialogo).getAllByRole("combobox");
    for (const valore of ["DeterministicRule", "GenericNer", "ManualReview"]) {
      fireEvent.change(fonte, { target: { value: valore } });
      expect(tabella().map((r) => r[0])).not.toContain("Acme");
    }
    fireEvent.change(fonte, { target: { value: "ManualReview" } });
    expect(within(dialogo).getByText("Nessun elemento corrispondente ai filtri.")).toBeTruthy();
    fireEvent.change(fonte, { target: { value: "Tutte" } });
    expect(tabella()).toHaveLength(3);
  });

  it("filters by the source Deterministic in English", () => {
    window.localStorage.setItem("mirvessa-ui-language", "en");
    try {
      ponteFinto();
      rendiWorkspace({
        analisi: {
          entities: [entita("r1", "Email"), entita("n1", "NomeCompleto", { source: "GenericNer" }), entita("r2", "Iban")],
        },
      });
      fireEvent.click(screen.getByRole("button", { name: "View scanned items" }));
      fireEvent.click(screen.getByRole("button", { name: "Show details" }));
      fireEvent.change(screen.getByRole("combobox", { name: /Source/ }), { target: { value: "DeterministicRule" } });
      expect(screen.getByRole("option", { name: "Deterministic" })).toBeTruthy();
      expect([...document.querySelectorAll(".scanned-row td:first-child")].map((c) => c.textContent)).toEqual(["r1", "r2"]);
    } finally {
      window.localStorage.removeItem("mirvessa-ui-language");
    }
  });

  it("keeps a finding out of the counts while ignored and brings it back as pending", () => {
    ponteFinto();
    rendiWorkspace({ analisi: { entities: [entita("a", "Email"), entita("b", "CodiceFiscale"), entita("c", "Pec")] } });
    apriCassetto();
    const dialogo = screen.getByRole("dialog");
    const gruppi = () => [...dialogo.querySelectorAll(".cassetto-gruppi li")].map((l) => l.textContent);
    expect(gruppi()).toEqual(["Contatti2", "Codici fiscali1"]);
    fireEvent.click(within(dialogo).getByRole("button", { name: "Mostra dettagli" }));
    const riga = () => dialogo.querySelectorAll<HTMLElement>(".scanned-row")[0];
    fireEvent.click(within(riga()).getByRole("button", { name: "Ignora" }));
    expect(riga().classList.contains("ignored")).toBe(true);
    expect(gruppi()).toEqual(["Codici fiscali1", "Contatti1"]);
    expect(barra().querySelector(".scan-bar-dettaglio")!.textContent).toBe("2 elementi rilevati");
    expect(riga().classList.contains("selected")).toBe(false);
    fireEvent.click(within(riga()).getByRole("button", { name: "Ripristina" }));
    expect(gruppi()).toEqual(["Contatti2", "Codici fiscali1"]);
    fireEvent.click(within(dialogo).getByRole("button", { name: "Da rivedere" }));
    expect(dialogo.querySelectorAll(".scanned-row")).toHaveLength(3);
  });

  it("rings the selected finding in the highlighted view and keeps the filters when reopened", () => {
    ponteFinto();
    rendiWorkspace({
      documento: { originalText: "Mario a@b.it" },
      analisi: { entities: [entita("m", "Email", { original_value: "a@b.it", start: 6, end: 12 })] },
    });
    apriCassetto();
    fireEvent.click(screen.getByRole("button", { name: "Mostra dettagli" }));
    fireEvent.click(screen.getByRole("button", { name: "Verificate" }));
    fireEvent.click(screen.getByRole("button", { name: "Tutte" }));
    const riga = document.querySelector<HTMLElement>(".scanned-row")!;
    fireEvent.click(riga);
    expect(document.querySelector(".scanned-row")!.classList.contains("selected")).toBe(true);
    expect(document.querySelector('[data-entity-id="m"]')!.classList.contains("selezionata")).toBe(true);
    fireEvent.click(screen.getAllByRole("button", { name: "Chiudi" })[1]);
    expect(screen.queryByRole("dialog")).toBeNull();
    apriCassetto();
    expect(screen.getByRole("button", { name: "Nascondi dettagli" })).toBeTruthy();
    fireEvent.click(document.querySelector<HTMLElement>(".scanned-row")!);
    expect(document.querySelector('[data-entity-id="m"]')!.classList.contains("selezionata")).toBe(false);
  });

  it("adds a value to the vocabulary with no chosen category, and not twice", async () => {
    const email = entita("m", "Email", { original_value: "a@b.it" });
    const ponte = ponteFinto({
      add_vocabulary_term: () => ({}),
      detect_entities: () => ({ ...rilevati(0), entities: [email] }),
    });
    rendiWorkspace({ documento: { originalText: "a@b.it" }, analisi: { entities: [email] } });
    apriCassetto();
    fireEvent.click(screen.getByRole("button", { name: "Mostra dettagli" }));
    const aggiungi = screen.getByRole("button", { name: "Aggiungi al vocabolario" });
    fireEvent.click(aggiungi);
    await waitFor(() => expect(ponte.di("detect_entities")).toHaveLength(1));
    expect((ponte.di("add_vocabulary_term")[0].voce as { categoria: string }).categoria).toBe("Azienda");
    expect(screen.getByRole("button", { name: "Aggiungi al vocabolario" })).toHaveProperty("disabled", true);
  });
});
