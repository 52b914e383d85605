import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";

import { ambienteDiProva } from "../prova/ambiente";
import { fallisce, inSospeso, mostra, ponteFinto } from "./ponteFintoSchermate";
import { Vocabolario } from "./Vocabolario";
import type { VoceVocabolario } from "./vocabolario";

function voce(id: string, termine: string, campi: Partial<VoceVocabolario> = {}): VoceVocabolario {
  return {
    id,
    termine,
    alias: [],
    categoria: "Azienda",
    lingua: "it",
    priorita: 10,
    note: null,
    attivo: true,
    creato_il: "2026-01-02T10:00:00Z",
    modificato_il: "2026-01-03T10:00:00Z",
    provenienza: "Manuale",
    modalita: "Normalizzata",
    parola_intera: true,
    rilevamenti: 0,
    ...campi,
  };
}

const CINQUE = [
  voce("1", "Acme S.p.A.", { alias: ["ACME"] }),
  voce("2", "Progetto Aurora", { attivo: false, note: "cliente di Bruno Rossi" }),
  voce("3", "Mario Rossi", { alias: ["M. Rossi"], categoria: "NomeCompleto" }),
  voce("4", "Studio Verdi", { attivo: false }),
  voce("5", "Pratica 2024/77", { categoria: "NumeroPratica", alias: ["P. 77"] }),
];

const ambiente = ambienteDiProva();

// The terms listed by the screen, not the suggestions of the import panel.
const termini = () => [...document.querySelectorAll(".vocabolario-elenco > li strong")].map((s) => s.textContent);
const modulo = () => screen.getByRole("dialog");
const scrivi = (etichetta: string, testo: string) =>
  fireEvent.change(within(modulo()).getByLabelText(etichetta), { target: { value: testo } });

async function apri(voci: VoceVocabolario[], altre: Record<string, unknown> = {}) {
  const ponte = ponteFinto({ list_vocabulary: { schema_version: 1, voci }, ...altre });
  mostra(<Vocabolario />);
  await screen.findByRole("heading", { level: 1 });
  return ponte;
}

describe("the vocabulary list", () => {
  it("counts the active terms among all of them and draws the inactive ones faded", async () => {
    await apri(CINQUE);
    expect(screen.getByText("3 attivi su 5")).toBeTruthy();
    const righe = screen.getAllByRole("listitem");
    expect(righe.map((r) => r.classList.contains("voce-inattiva"))).toEqual([false, true, false, true, false]);
    expect(righe[2].textContent).toContain("Alias: M. Rossi");
    expect(righe[2].textContent).toContain(
      "Categoria: NomeCompletoLingua: itPriorità: 10Provenienza: Manualerilevamenti: 0",
    );
    expect(righe[1].textContent).not.toContain("Alias:");
  });

  it.each([
    { ricerca: "   ", attesi: ["Acme S.p.A.", "Progetto Aurora", "Mario Rossi", "Studio Verdi", "Pratica 2024/77"] },
    // The blank is part of what is looked for: term, alias or note.
    { ricerca: " ro", attesi: ["Progetto Aurora", "Mario Rossi"] },
    { ricerca: "ROSSI", attesi: ["Progetto Aurora", "Mario Rossi"] },
    { ricerca: "acme", attesi: ["Acme S.p.A."] },
    { ricerca: "p. 7", attesi: ["Pratica 2024/77"] },
    { ricerca: "nessuno", attesi: [] },
  ])("search $ricerca lists $attesi", async ({ ricerca, attesi }) => {
    await apri(CINQUE);
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: ricerca } });
    expect(termini()).toEqual(attesi);
    expect(screen.queryByText("Il vocabolario è vuoto") !== null).toBe(attesi.length === 0);
  });

  it("shows the empty vocabulary with its hint", async () => {
    await apri([]);
    expect(screen.getByText("Il vocabolario è vuoto")).toBeTruthy();
    expect(
      screen.getByText("I termini che aggiungi restano cifrati su questo dispositivo e non lasciano mai il computer."),
    ).toBeTruthy();
    expect(screen.getByText("0 attivi su 0")).toBeTruthy();
  });

  it("renders a term's text as text", async () => {
    await apri([voce("x", '<img src="x" onerror="alert(1)">', { note: "<b>n</b>" })]);
    expect(termini()).toEqual(['<img src="x" onerror="alert(1)">']);
    expect(document.querySelector("img")).toBeNull();
  });

  it.each([
    { caso: "switched off", indice: 0, risposta: null, inviato: false, inattiva: true, errore: null },
    { caso: "switched on", indice: 1, risposta: null, inviato: true, inattiva: false, errore: null },
    {
      caso: "failing",
      indice: 0,
      risposta: fallisce("disco pieno"),
      inviato: false,
      inattiva: false,
      errore: "Impossibile aggiornare lo stato della voce.",
    },
  ])("a term $caso", async ({ indice, risposta, inviato, inattiva, errore }) => {
    const ponte = await apri(CINQUE, { set_vocabulary_term_enabled: risposta });
    const riga = () => screen.getAllByRole("listitem")[indice];
    await userEvent.click(within(riga()).getByRole("checkbox", { name: "Attivo" }));
    await waitFor(() => expect(ponte.di("set_vocabulary_term_enabled")).toHaveLength(1));
    expect(ponte.di("set_vocabulary_term_enabled")[0]).toEqual({ id: CINQUE[indice].id, enabled: inviato });
    await waitFor(() => expect(riga().classList.contains("voce-inattiva")).toBe(inattiva));
    if (errore) expect(await screen.findByText(errore)).toBeTruthy();
  });

  it.each([
    { caso: "confirmed", risposta: true, esito: null, restano: 4, errore: null },
    { caso: "declined", risposta: false, esito: null, restano: 5, errore: null },
    {
      caso: "failing",
      risposta: true,
      esito: fallisce("disco pieno"),
      restano: 5,
      errore: "Impossibile eliminare la voce.",
    },
  ])("deleting a term, $caso", async ({ risposta, esito, restano, errore }) => {
    const ponte = await apri(CINQUE, { dialogConfirm: risposta, delete_vocabulary_term: esito });
    await userEvent.click(within(screen.getAllByRole("listitem")[2]).getByRole("button", { name: "Elimina" }));
    await waitFor(() => expect(ponte.di("dialogConfirm")).toHaveLength(1));
    expect(ponte.chiamate.find((c) => c.cmd === "dialogConfirm")).toEqual({
      canale: "servizi",
      cmd: "dialogConfirm",
      args: { title: "Eliminare questo termine dal vocabolario?", message: "Mario Rossi" },
    });
    if (errore) expect(await screen.findByText(errore)).toBeTruthy();
    await waitFor(() => expect(termini()).toHaveLength(restano));
    expect(ponte.di("delete_vocabulary_term")).toEqual(risposta ? [{ id: "3" }] : []);
  });

  it("after a failed load shows its content, the message and an empty list", async () => {
    ponteFinto({ list_vocabulary: fallisce("chiave assente") });
    mostra(<Vocabolario />);
    expect(await screen.findByText("Impossibile caricare il vocabolario.")).toBeTruthy();
    expect(screen.getByText("Il vocabolario è vuoto")).toBeTruthy();
    expect(ambiente.errori).toHaveBeenCalledWith("Errore nel caricamento del vocabolario:", "chiave assente");
  });
});

describe("the term form", () => {
  it.each([
    {
      caso: "aliases cut at commas, empty priority",
      termine: "  Acme  ",
      alias: " Mario Rossi , ,M. Rossi,",
      priorita: "",
      note: "",
      attesi: { termine: "Acme", alias: ["Mario Rossi", "M. Rossi"], priorita: 0, note: null },
    },
    {
      caso: "no alias, negative priority, a note as typed",
      termine: "Acme",
      alias: "",
      priorita: "-3",
      note: " riservato ",
      attesi: { termine: "Acme", alias: [], priorita: -3, note: " riservato " },
    },
    {
      caso: "a priority with decimals, sent for the command to judge",
      termine: "Acme",
      alias: "A",
      priorita: "2.5",
      note: "",
      attesi: { termine: "Acme", alias: ["A"], priorita: 2.5, note: null },
    },
  ])("sends a new term: $caso", async ({ termine, alias, priorita, note, attesi }) => {
    const ponte = await apri([], {
      add_vocabulary_term: (args: Record<string, unknown>) => ({ ...voce("nuova", ""), ...(args.voce as object) }),
    });
    await userEvent.click(screen.getByRole("button", { name: "Nuovo termine" }));
    scrivi("Termine *", termine);
    scrivi("Alias (separati da virgola)", alias);
    scrivi("Priorità", priorita);
    scrivi("Note", note);
    await userEvent.click(within(modulo()).getByRole("button", { name: "Nuovo termine" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(ponte.di("add_vocabulary_term")).toEqual([
      {
        voce: {
          termine: attesi.termine,
          alias: attesi.alias,
          categoria: "Azienda",
          lingua: "it",
          priorita: attesi.priorita,
          note: attesi.note,
          parola_intera: true,
          provenienza: "Manuale",
        },
      },
    ]);
    expect(termini()).toEqual([attesi.termine]);
    // The next opening starts from the initial values.
    await userEvent.click(screen.getByRole("button", { name: "Nuovo termine" }));
    expect((within(modulo()).getByLabelText("Termine *") as HTMLInputElement).value).toBe("");
    expect((within(modulo()).getByLabelText("Priorità") as HTMLInputElement).value).toBe("10");
  });

  it.each([
    { caso: "a term of blanks", termine: "   ", risposta: null, messaggio: "Il termine è obbligatorio.", chiamate: 0 },
    {
      caso: "a term already present",
      termine: "acme",
      risposta: fallisce("il termine 'Acme' è già presente nel vocabolario"),
      messaggio: "il termine 'Acme' è già presente nel vocabolario",
      chiamate: 1,
    },
    {
      caso: "a priority with decimals",
      termine: "Nuovo",
      risposta: fallisce("invalid args `voce` for command `add_vocabulary_term`: priorita"),
      messaggio: "invalid args `voce` for command `add_vocabulary_term`: priorita",
      chiamate: 1,
    },
  ])("keeps the form open after $caso, its message inside it and at the top", async (c) => {
    const ponte = await apri([voce("1", "Acme")], { add_vocabulary_term: c.risposta });
    await userEvent.click(screen.getByRole("button", { name: "Nuovo termine" }));
    scrivi("Termine *", c.termine);
    await userEvent.click(within(modulo()).getByRole("button", { name: "Nuovo termine" }));
    await waitFor(() => expect(within(modulo()).getByRole("alert").textContent).toBe(c.messaggio));
    expect(screen.getAllByText(c.messaggio)).toHaveLength(2);
    expect(ponte.di("add_vocabulary_term")).toHaveLength(c.chiamate);
    expect((within(modulo()).getByLabelText("Termine *") as HTMLInputElement).value).toBe(c.termine);
    expect(termini()).toEqual(["Acme"]);
  });

  const REGISTRATA = voce("v7", "Studio Bianchi", {
    alias: ["Bianchi & C."],
    categoria: "Professione",
    lingua: "en",
    priorita: 4,
    note: "vecchia nota",
    attivo: false,
    creato_il: "2025-05-05T08:00:00Z",
    provenienza: "ImportTxt",
    modalita: "Esatta",
    parola_intera: false,
    rilevamenti: 7,
  });

  it.each([
    { caso: "a category outside the choices stays", categoria: null, inviata: "Professione" },
    { caso: "another category picked", categoria: "Cliente", inviata: "Cliente" },
  ])("sends the whole edited record: $caso", async ({ categoria, inviata }) => {
    const ponte = await apri([REGISTRATA], { update_vocabulary_term: null });
    await userEvent.click(screen.getByRole("button", { name: "Modifica" }));
    expect(within(modulo()).getByRole("heading").textContent).toBe("Modifica");
    expect((within(modulo()).getByLabelText("Alias (separati da virgola)") as HTMLInputElement).value).toBe(
      "Bianchi & C.",
    );
    scrivi("Termine *", "Studio Bianchi Associati");
    scrivi("Note", "");
    if (categoria) await userEvent.selectOptions(within(modulo()).getByLabelText("Categoria"), categoria);
    await userEvent.click(within(modulo()).getByRole("button", { name: "Salva" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    const attesa = {
      ...REGISTRATA,
      termine: "Studio Bianchi Associati",
      categoria: inviata,
      note: null,
    };
    expect(ponte.di("update_vocabulary_term")).toEqual([{ voce: attesa }]);
    expect(Object.keys(ponte.di("update_vocabulary_term")[0].voce as object)).toEqual(Object.keys(REGISTRATA));
    expect(termini()).toEqual(["Studio Bianchi Associati"]);
    expect(screen.getByText(`Categoria: ${inviata}`)).toBeTruthy();
  });

  it("closes on Annulla and keeps what was typed until the next opening", async () => {
    const ponte = await apri([]);
    await userEvent.click(screen.getByRole("button", { name: "Nuovo termine" }));
    scrivi("Termine *", "Bozza");
    await userEvent.click(within(modulo()).getByRole("button", { name: "Annulla" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(ponte.comandi()).toEqual(["list_vocabulary"]);
  });

  it("lies over the whole page, outside the screen, with the rest of the page out of reach", async () => {
    const radice = document.createElement("div");
    radice.id = "root";
    document.body.append(radice);
    await apri([]);
    await userEvent.click(screen.getByRole("button", { name: "Nuovo termine" }));
    const sfondo = modulo().parentElement!;
    expect(sfondo.className).toBe("modale-sfondo");
    expect(sfondo.parentElement).toBe(document.body);
    expect(radice.inert).toBe(true);
    await userEvent.click(within(modulo()).getByRole("button", { name: "Annulla" }));
    expect(radice.inert).toBe(false);
    radice.remove();
  });
});

describe("the import panel", () => {
  const CANDIDATI = [
    { termine: "a", occorrenze: 5 },
    { termine: "b", occorrenze: 3 },
    { termine: "c", occorrenze: 1 },
  ];

  async function apriImporta(altre: Record<string, unknown>) {
    const ponte = await apri([voce("1", "Acme")], altre);
    await userEvent.click(screen.getByRole("button", { name: "Importa" }));
    return ponte;
  }

  it.each([
    { caso: "an empty maximum", massimo: "", inviato: 0 },
    { caso: "a maximum above 500, as typed", massimo: "600", inviato: 600 },
    { caso: "the maximum untouched", massimo: null, inviato: 50 },
  ])("analyses with $caso", async ({ massimo, inviato }) => {
    const ponte = await apriImporta({ suggest_vocabulary_terms: [] });
    const analizza = within(modulo()).getByRole("button", { name: "Analizza" }) as HTMLButtonElement;
    expect(analizza.disabled).toBe(true);
    fireEvent.change(within(modulo()).getByLabelText("Incolla qui un testo: Mirvessa proporrà i termini candidati"), {
      target: { value: "  Il cliente Acme e Beta.  " },
    });
    if (massimo !== null) fireEvent.change(within(modulo()).getByRole("spinbutton"), { target: { value: massimo } });
    // Before any analysis a pasted text without suggestions already reads as no candidate.
    expect(within(modulo()).getByText(/^Nessun candidato/)).toBeTruthy();
    expect(ponte.di("suggest_vocabulary_terms")).toEqual([]);
    await userEvent.click(analizza);
    await waitFor(() => expect(ponte.di("suggest_vocabulary_terms")).toHaveLength(1));
    expect(ponte.di("suggest_vocabulary_terms")[0]).toEqual({ text: "  Il cliente Acme e Beta.  ", max: inviato });
    expect(
      within(modulo()).getByText(
        "Nessun candidato: i termini proposti escludono le parole di uso comune e quelli già presenti.",
      ),
    ).toBeTruthy();
  });

  async function spuntaInOrdine(ordine: string[]) {
    fireEvent.change(within(modulo()).getByRole("textbox"), { target: { value: "testo incollato" } });
    await userEvent.click(within(modulo()).getByRole("button", { name: "Analizza" }));
    await within(modulo()).findByText("a");
    for (const termine of ordine)
      await userEvent.click(within(modulo()).getByRole("checkbox", { name: new RegExp(`^${termine}`) }));
  }

  it("adds the ticked suggestions in ticking order, each call after the previous answer", async () => {
    const attese = [inSospeso<unknown>(), inSospeso<unknown>(), inSospeso<unknown>()];
    let n = 0;
    const ponte = await apriImporta({
      suggest_vocabulary_terms: CANDIDATI,
      add_vocabulary_term: () => attese[n++].promessa,
    });
    await spuntaInOrdine(["c", "a", "b"]);
    expect(within(modulo()).getByText("3 selezionati")).toBeTruthy();
    await userEvent.click(within(modulo()).getByRole("button", { name: "Aggiungi selezionati" }));
    for (const [i, termine] of ["c", "a", "b"].entries()) {
      await waitFor(() => expect(ponte.di("add_vocabulary_term")).toHaveLength(i + 1));
      expect(ponte.di("add_vocabulary_term")[i]).toEqual({
        voce: {
          termine,
          alias: [],
          categoria: "Azienda",
          lingua: "it",
          priorita: 10,
          note: null,
          parola_intera: true,
          provenienza: "ImportTxt",
        },
      });
      // Nothing more goes out until this call answers.
      await new Promise((r) => setTimeout(r, 20));
      expect(ponte.di("add_vocabulary_term")).toHaveLength(i + 1);
      attese[i].risolvi(voce(`id-${termine}`, termine, { provenienza: "ImportTxt" }));
    }
    await waitFor(() => expect(termini()).toEqual(["Acme", "c", "a", "b"]));
    // Selection and suggestions are gone, the pasted text stays.
    expect(within(modulo()).queryByRole("checkbox")).toBeNull();
    expect((within(modulo()).getByRole("textbox") as HTMLTextAreaElement).value).toBe("testo incollato");
    expect(
      within(modulo()).getByText(
        "Nessun candidato: i termini proposti escludono le parole di uso comune e quelli già presenti.",
      ),
    ).toBeTruthy();
  });

  it("stops at the first failure and keeps the selection and the suggestions", async () => {
    let n = 0;
    const ponte = await apriImporta({
      suggest_vocabulary_terms: CANDIDATI,
      add_vocabulary_term: () => (++n === 2 ? Promise.reject(new Error("disco pieno")) : voce(`id-${n}`, `t${n}`)),
    });
    await spuntaInOrdine(["c", "a", "b"]);
    await userEvent.click(within(modulo()).getByRole("button", { name: "Aggiungi selezionati" }));
    expect(await screen.findByText("Errore durante l'aggiunta dei termini selezionati.")).toBeTruthy();
    expect(ponte.di("add_vocabulary_term")).toHaveLength(2);
    expect(
      within(modulo())
        .getAllByRole<HTMLInputElement>("checkbox")
        .map((c) => c.checked),
    ).toEqual([true, true, true]);
    expect(within(modulo()).getByText("3 selezionati")).toBeTruthy();
    // The term stored before the failure is listed the next time the screen is shown.
    expect(termini()).toEqual(["Acme"]);
    expect(ambiente.errori).toHaveBeenCalledWith("Errore nell'aggiunta:", "disco pieno");
  });

  it("unticks a suggestion, and keeps everything when the panel is closed and opened again", async () => {
    await apriImporta({ suggest_vocabulary_terms: CANDIDATI });
    await spuntaInOrdine(["a", "b", "a"]);
    expect(within(modulo()).getByText("1 selezionati")).toBeTruthy();
    await userEvent.click(within(modulo()).getByRole("button", { name: "Annulla" }));
    await userEvent.click(screen.getByRole("button", { name: "Importa" }));
    expect(
      within(modulo())
        .getAllByRole<HTMLInputElement>("checkbox")
        .map((c) => c.checked),
    ).toEqual([false, true, false]);
  });

  it("shows the failure of an analysis", async () => {
    await apriImporta({ suggest_vocabulary_terms: fallisce("max non valido") });
    fireEvent.change(within(modulo()).getByRole("textbox"), { target: { value: "x" } });
    await userEvent.click(within(modulo()).getByRole("button", { name: "Analizza" }));
    expect(await screen.findByText("Impossibile analizzare il testo.")).toBeTruthy();
  });
});
