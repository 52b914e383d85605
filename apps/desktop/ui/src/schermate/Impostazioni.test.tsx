import { cleanup, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { EVENTO_RETENTION_CAMBIATA } from "../memoriaLocale";
import { Impostazioni } from "./Impostazioni";
import { fallisce, inSospeso, mostra, ponteFinto } from "./ponteFintoSchermate";
import type { RegistroLetto, RigaRegistro, Retention, StatoRetention } from "./tipiImpostazioni";

function retention(campi: Partial<StatoRetention> = {}): StatoRetention {
  return {
    disponibile: true,
    politica: { tipo: "giorni", giorni: 30 },
    giorni_ammessi: [7, 30, 90, 365],
    giorni_predefiniti: 30,
    totale_cancellati: 0,
    ultima_esecuzione: null,
    ultima_cancellazione: null,
    ...campi,
  };
}

const RILETTURA = { disponibile: true, politica: "sempre", predefinita: "sempre" };
const VUOTO = { righe: [], verifica: { righe: 0, integra: true, prima_riga_rotta: null } };

function registro(righe: RigaRegistro[], verifica: Partial<RegistroLetto["verifica"]> = {}): RegistroLetto {
  return { righe, verifica: { righe: righe.length, integra: true, prima_riga_rotta: null, ...verifica } };
}

const riga = (n: number, evento: string, campi: RigaRegistro = {}): RigaRegistro => ({
  n,
  ts: "2026-12-16T10:00:00Z",
  evento,
  esito: "ok",
  ...campi,
});

// Every command of the screen answers, unless the test says otherwise.
function apri(risposte: Record<string, unknown> = {}) {
  const ponte = ponteFinto({
    leggi_retention: retention(),
    leggi_politica_rilettura: RILETTURA,
    leggi_registro_audit: VUOTO,
    ...risposte,
  });
  mostra(<Impostazioni />);
  return ponte;
}

let eventi: string[][];
let ponteCorrente: ReturnType<typeof ponteFinto> | null = null;
const ascolta = () => eventi.push(ponteCorrente ? ponteCorrente.comandi() : []);
beforeEach(() => {
  eventi = [];
  window.addEventListener(EVENTO_RETENTION_CAMBIATA, ascolta);
});
afterEach(() => {
  window.removeEventListener(EVENTO_RETENTION_CAMBIATA, ascolta);
  cleanup();
  delete window.webkit;
  ponteCorrente = null;
  localStorage.clear();
});

const gruppo = (nome: string) => screen.getByRole("group", { name: nome });
const bottoni = (nome: string) => within(gruppo(nome)).getAllByRole<HTMLButtonElement>("button");
const premuti = (nome: string) =>
  bottoni(nome)
    .filter((b) => b.getAttribute("aria-pressed") === "true")
    .map((b) => b.textContent);

describe("the settings screen's display preferences", () => {
  it("switches the theme and the language at once, its fixed texts staying Italian", async () => {
    apri();
    await userEvent.click(screen.getByRole("button", { name: "Scuro" }));
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    expect(screen.getByRole("button", { name: "Scuro" }).getAttribute("aria-pressed")).toBe("true");
    await userEvent.click(screen.getByRole("button", { name: "Chiaro" }));
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    expect(screen.getByRole("button", { name: "English (EN)" }).getAttribute("aria-pressed")).toBe("false");
    await userEvent.click(screen.getByRole("button", { name: "English (EN)" }));
    expect(screen.getByRole("heading", { name: "Document retention" })).toBeTruthy();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Impostazioni");
    expect(screen.getByRole("heading", { name: "Aspetto" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "English (EN)" }).getAttribute("aria-pressed")).toBe("true");
  });
});

describe("the retention section", () => {
  it("without a state offers the default choices disabled and says the archive is unavailable", async () => {
    apri({ leggi_retention: fallisce("Archivio locale non disponibile.") });
    expect(await screen.findByText("L'archivio locale non è disponibile.")).toBeTruthy();
    expect(bottoni("Scelta attuale").map((b) => [b.textContent, b.disabled])).toEqual([
      ["7 giorni", true],
      ["30 giorni", true],
      ["90 giorni", true],
      ["1 anno", true],
      ["Non cancellare mai", true],
    ]);
    expect(premuti("Scelta attuale")).toEqual([]);
    expect(screen.queryByText(/^(Nessuna cancellazione automatica|Documenti cancellati automaticamente)/)).toBeNull();
  });

  it.each([
    {
      caso: "a period of its own",
      stato: retention({ giorni_ammessi: [7, 14, 30] }),
      etichette: ["7 giorni", "14", "30 giorni", "Non cancellare mai"],
      premuti: ["30 giorni"],
      box: false,
    },
    {
      caso: "not chosen yet",
      stato: retention({ politica: { tipo: "non_scelta" } }),
      etichette: ["7 giorni", "30 giorni", "90 giorni", "1 anno", "Non cancellare mai"],
      premuti: [],
      box: true,
    },
    {
      caso: "never",
      stato: retention({ politica: { tipo: "mai" } }),
      etichette: ["7 giorni", "30 giorni", "90 giorni", "1 anno", "Non cancellare mai"],
      premuti: ["Non cancellare mai"],
      box: false,
    },
  ])("labels and presses the choices: $caso", async ({ stato, etichette, premuti: attesi, box }) => {
    apri({ leggi_retention: stato });
    await waitFor(() => expect(bottoni("Scelta attuale").every((b) => !b.disabled)).toBe(true));
    expect(bottoni("Scelta attuale").map((b) => b.textContent)).toEqual(etichette);
    expect(premuti("Scelta attuale")).toEqual(attesi);
    expect(screen.queryByText("Scegli per quanto tempo conservare i documenti") !== null).toBe(box);
    expect(
      screen.queryByText(
        "Con «Non cancellare mai» i documenti restano su questo computer finché non li elimini tu.",
      ) !== null,
    ).toBe(stato.politica.tipo === "mai");
  });

  it.each([
    {
      caso: "nothing deleted yet, whatever the last run says",
      totale: 0,
      ultima: 1_765_000_000,
      riga: /^Nessuna cancellazione automatica finora\.$/,
    },
    {
      caso: "deletions without a time",
      totale: 4,
      ultima: null,
      riga: /^Documenti cancellati automaticamente finora: 4$/,
    },
    {
      caso: "deletions with their last time",
      totale: 4,
      ultima: Date.UTC(2026, 11, 16, 10) / 1000,
      riga: /^Documenti cancellati automaticamente finora: 4 — Ultima cancellazione automatica: 16 dic 2026, \d\d:\d\d:\d\d$/,
    },
  ])("writes the deletion line: $caso", async ({ totale, ultima, riga: attesa }) => {
    apri({ leggi_retention: retention({ totale_cancellati: totale, ultima_cancellazione: ultima }) });
    expect(await screen.findByText(attesa)).toBeTruthy();
  });

  it.each([
    { caso: "succeeds", rilettura: true, premuto: "30 giorni", errore: null },
    { caso: "fails", rilettura: false, premuto: "90 giorni", errore: "L'archivio locale non è disponibile." },
  ])(
    "asks before deleting documents at once, stores, reads again and tells the window once the read $caso",
    async ({ rilettura, premuto, errore }) => {
      const seconda = inSospeso<StatoRetention>();
      let letture = 0;
      const ponte = apri({
        leggi_retention: () =>
          ++letture === 1 ? retention({ politica: { tipo: "giorni", giorni: 90 } }) : seconda.promessa,
        anteprima_retention: 3,
        imposta_retention: { politica: { tipo: "giorni", giorni: 30 }, cancellati: 3 },
      });
      ponteCorrente = ponte;
      await waitFor(() => expect(premuti("Scelta attuale")).toEqual(["90 giorni"]));
      await userEvent.click(screen.getByRole("button", { name: "30 giorni" }));
      const conferma = await screen.findByRole("alertdialog", { name: "Conferma" });
      expect(
        within(conferma).getByText(
          "Con questa scelta verranno cancellati subito 3 documenti. L'operazione non si può annullare.",
        ),
      ).toBeTruthy();
      expect(ponte.di("imposta_retention")).toEqual([]);
      await userEvent.click(within(conferma).getByRole("button", { name: "Conferma" }));
      await waitFor(() => expect(letture).toBe(2));
      expect(ponte.di("anteprima_retention")).toEqual([{ giorni: 30 }]);
      expect(ponte.di("imposta_retention")).toEqual([{ politica: { tipo: "giorni", giorni: 30 } }]);
      expect(screen.queryByRole("alertdialog")).toBeNull();
      // The event waits for the new read to end.
      await new Promise((r) => setTimeout(r, 20));
      expect(eventi).toEqual([]);
      if (rilettura) seconda.risolvi(retention());
      else seconda.rifiuta(new Error("Blocco mutex fallito"));
      await waitFor(() => expect(eventi).toHaveLength(1));
      expect(premuti("Scelta attuale")).toEqual([premuto]);
      expect(screen.queryByText("L'archivio locale non è disponibile.")?.textContent ?? null).toBe(errore);
    },
  );

  it.each<{ caso: string; scelta: string; anteprima: unknown; inviati: Retention[]; comandi: string[] }>([
    {
      caso: "a period deleting nothing is stored at once",
      scelta: "7 giorni",
      anteprima: 0,
      inviati: [{ tipo: "giorni", giorni: 7 }],
      comandi: ["anteprima_retention", "imposta_retention", "leggi_retention"],
    },
    {
      caso: "never is stored without a preview",
      scelta: "Non cancellare mai",
      anteprima: 5,
      inviati: [{ tipo: "mai" }],
      comandi: ["imposta_retention", "leggi_retention"],
    },
    { caso: "the current choice sends nothing", scelta: "30 giorni", anteprima: 0, inviati: [], comandi: [] },
  ])("$caso", async ({ scelta, anteprima, inviati, comandi }) => {
    const ponte = apri({ anteprima_retention: anteprima, imposta_retention: {} });
    ponteCorrente = ponte;
    await waitFor(() => expect(premuti("Scelta attuale")).toEqual(["30 giorni"]));
    const prima = ponte.comandi().length;
    await userEvent.click(screen.getByRole("button", { name: scelta }));
    await new Promise((r) => setTimeout(r, 20));
    expect(ponte.comandi().slice(prima)).toEqual(comandi);
    expect(ponte.di("imposta_retention")).toEqual(inviati.map((politica) => ({ politica })));
    expect(eventi).toHaveLength(inviati.length);
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });

  it.each([
    { caso: "a failing preview stores nothing", anteprima: fallisce("x"), imposta: {}, conferma: false, inviati: 0 },
    {
      caso: "a failing store keeps the confirmation",
      anteprima: 2,
      imposta: fallisce("durata non ammessa"),
      conferma: true,
      inviati: 1,
    },
  ])("$caso", async ({ anteprima, imposta, conferma, inviati }) => {
    const ponte = apri({ anteprima_retention: anteprima, imposta_retention: imposta });
    await waitFor(() => expect(premuti("Scelta attuale")).toEqual(["30 giorni"]));
    await userEvent.click(screen.getByRole("button", { name: "90 giorni" }));
    if (conferma) await userEvent.click(await screen.findByRole("button", { name: "Conferma" }));
    expect(await screen.findByText("Non è stato possibile salvare la scelta.")).toBeTruthy();
    expect(ponte.di("imposta_retention")).toHaveLength(inviati);
    expect(screen.queryByRole("alertdialog") !== null).toBe(conferma);
    expect(premuti("Scelta attuale")).toEqual(["30 giorni"]);
    expect(eventi).toEqual([]);
  });

  it("tells the window of a choice stored after the screen was left", async () => {
    const memorizzata = inSospeso<unknown>();
    const ponte = ponteFinto({
      leggi_retention: retention(),
      leggi_politica_rilettura: RILETTURA,
      leggi_registro_audit: VUOTO,
      imposta_retention: () => memorizzata.promessa,
    });
    const { unmount } = mostra(<Impostazioni />);
    await waitFor(() => expect(premuti("Scelta attuale")).toEqual(["30 giorni"]));
    await userEvent.click(screen.getByRole("button", { name: "Non cancellare mai" }));
    await waitFor(() => expect(ponte.di("imposta_retention")).toHaveLength(1));
    unmount();
    memorizzata.risolvi({});
    await waitFor(() => expect(eventi).toHaveLength(1));
    expect(ponte.di("leggi_retention")).toHaveLength(1);
  });

  it("drops the confirmation on Annulla, and a later answer decides what shows", async () => {
    const anteprime = [inSospeso<number>(), inSospeso<number>()];
    let n = 0;
    const ponte = apri({ anteprima_retention: () => anteprime[n++].promessa });
    await waitFor(() => expect(premuti("Scelta attuale")).toEqual(["30 giorni"]));
    await userEvent.click(screen.getByRole("button", { name: "7 giorni" }));
    await userEvent.click(screen.getByRole("button", { name: "90 giorni" }));
    anteprime[0].risolvi(4);
    anteprime[1].risolvi(9);
    expect(await screen.findByText(/verranno cancellati subito 9 documenti/)).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Annulla" }));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(ponte.di("imposta_retention")).toEqual([]);
  });
});

describe("the re-reading section", () => {
  const GRUPPO = "Quando chiedere la rilettura";

  it.each([
    {
      caso: "an unavailable archive",
      risposta: { ...RILETTURA, disponibile: false },
      ruolo: "status",
      premuti: ["Sempre"],
    },
    { caso: "an unreadable state", risposta: fallisce("x"), ruolo: "alert", premuti: [] },
  ])("disables both choices with $caso", async ({ risposta, ruolo, premuti: attesi }) => {
    apri({ leggi_politica_rilettura: risposta });
    const riga = await screen.findByText("L'archivio locale non è disponibile: la rilettura resta sempre richiesta.");
    expect(riga.getAttribute("role")).toBe(ruolo);
    expect(bottoni(GRUPPO).map((b) => b.disabled)).toEqual([true, true]);
    expect(premuti(GRUPPO)).toEqual(attesi);
  });

  it.each([
    {
      caso: "a change is stored and said saved",
      risposta: { ...RILETTURA, politica: "quando_serve" },
      testo: "Scelta salvata.",
      ruolo: "status",
      premuti: ["Solo quando serve"],
    },
    {
      caso: "a failing change says so",
      risposta: fallisce("x"),
      testo: "Non è stato possibile salvare la scelta.",
      ruolo: "alert",
      premuti: ["Sempre"],
    },
  ])("$caso", async ({ risposta, testo, ruolo, premuti: attesi }) => {
    const ponte = apri({ imposta_politica_rilettura: risposta });
    await waitFor(() => expect(premuti(GRUPPO)).toEqual(["Sempre"]));
    await userEvent.click(screen.getByRole("button", { name: "Solo quando serve" }));
    expect((await screen.findByText(testo)).getAttribute("role")).toBe(ruolo);
    expect(ponte.di("imposta_politica_rilettura")).toEqual([{ politica: "quando_serve" }]);
    expect(premuti(GRUPPO)).toEqual(attesi);
  });

  it("sends nothing for the current choice, and describes each choice by its paragraph", async () => {
    const ponte = apri({ imposta_politica_rilettura: RILETTURA });
    await waitFor(() => expect(premuti(GRUPPO)).toEqual(["Sempre"]));
    await userEvent.click(screen.getByRole("button", { name: "Sempre" }));
    expect(ponte.di("imposta_politica_rilettura")).toEqual([]);
    const descrizione = document.getElementById(
      screen.getByRole("button", { name: "Solo quando serve" }).getAttribute("aria-describedby")!,
    );
    expect(descrizione!.textContent).toMatch(/^Solo quando serve: La rilettura si chiede solo se/);
  });
});

describe("the audit section", () => {
  const DODICI = Array.from({ length: 12 }, (_, i) => riga(i + 1, i % 2 ? "ripristino_riuscito" : "mapping_creato"));
  const voci = () =>
    within(screen.getByText("Ultime operazioni").parentElement!)
      .queryAllByRole("listitem")
      .map((li) => li.textContent);
  const esporta = () => screen.getByRole<HTMLButtonElement>("button", { name: "Esporta il registro (per il DPO)" });

  it("lists the eight newest rows, newest first, with the count and an intact chain", async () => {
    apri({ leggi_registro_audit: registro(DODICI) });
    expect(await screen.findByText("12 operazioni registrate")).toBeTruthy();
    expect(screen.getByText("Catena integra: nessuna riga alterata, tolta o riordinata.").getAttribute("role")).toBe(
      "status",
    );
    expect(voci()).toHaveLength(8);
    expect(voci()[0]).toMatch(/^16 dic 2026, \d\d:\d\d:\d\d — Dati veri ripristinati$/);
    expect(voci()[7]).toMatch(/ — Corrispondenza creata$/);
  });

  it.each([
    { caso: "an unreadable row", riga: { riga_illeggibile: true }, testo: " — ?" },
    {
      caso: "a policy change to quando_serve",
      riga: riga(1, "politica_rilettura_cambiata", { valore: "quando_serve" }),
      testo: / — Rilettura prima dell'uscita cambiata: Solo quando serve$/,
    },
    {
      caso: "a policy change to sempre",
      riga: riga(1, "politica_rilettura_cambiata", { valore: "sempre" }),
      testo: / — Rilettura prima dell'uscita cambiata: Sempre$/,
    },
    {
      caso: "a policy change to another value",
      riga: riga(1, "politica_rilettura_cambiata", { valore: "<b>x</b>" }),
      testo: / — Rilettura prima dell'uscita cambiata: <b>x<\/b>$/,
    },
    { caso: "an event the catalogue does not name", riga: riga(1, "evento_futuro"), testo: / — evento_futuro$/ },
    { caso: "an event named like an object's own property", riga: riga(1, "toString"), testo: / — toString$/ },
    {
      caso: "a time the clock could not give",
      riga: riga(1, "mapping_creato", { ts: "ts-non-disponibile" }),
      testo: "Invalid Date — Corrispondenza creata",
    },
  ])("writes $caso", async ({ riga: r, testo }) => {
    apri({ leggi_registro_audit: registro([r]) });
    await screen.findByText("Ultime operazioni");
    expect(voci()).toEqual([
      expect.stringMatching(typeof testo === "string" ? new RegExp(`^${testo.replace(/[?]/g, "\\?")}$`) : testo),
    ]);
  });

  it.each([
    {
      caso: "without the first broken row",
      prima: null,
      testo: "Attenzione: la catena si interrompe alla riga ?. Il registro è stato modificato o è danneggiato.",
    },
    {
      caso: "at row 5",
      prima: 5,
      testo: "Attenzione: la catena si interrompe alla riga 5. Il registro è stato modificato o è danneggiato.",
    },
  ])("warns of a broken chain $caso", async ({ prima, testo }) => {
    apri({ leggi_registro_audit: registro(DODICI, { integra: false, prima_riga_rotta: prima }) });
    expect((await screen.findByText(testo)).getAttribute("role")).toBe("alert");
  });

  it.each([
    { caso: "an empty log", risposta: VUOTO, testo: "Nessuna operazione registrata finora." },
    {
      caso: "an unreadable log",
      risposta: fallisce("Registro di audit non disponibile."),
      testo: "Il registro non è disponibile in questo momento.",
    },
  ])("with $caso lists nothing and cannot export", async ({ risposta, testo }) => {
    apri({ leggi_registro_audit: risposta });
    expect(await screen.findByText(testo)).toBeTruthy();
    expect(screen.queryByText(/Catena|catena si interrompe/)).toBeNull();
    expect(screen.queryByText("Ultime operazioni")).toBeNull();
    expect(esporta().disabled).toBe(true);
  });

  it.each([
    {
      caso: "exported",
      dialogo: "/tmp/registro.jsonl",
      comando: 12,
      messaggio: "Registro esportato: 12 righe.",
      inviati: [{ destinazione: "/tmp/registro.jsonl" }],
    },
    {
      caso: "a failing command",
      dialogo: "/tmp/r.jsonl",
      comando: fallisce("Esportazione non riuscita: disco pieno"),
      messaggio: "Esportazione non riuscita.",
      inviati: [{ destinazione: "/tmp/r.jsonl" }],
    },
    {
      caso: "a failing dialog",
      dialogo: fallisce("Servizio dialogSave non disponibile"),
      comando: 12,
      messaggio: "Esportazione non riuscita.",
      inviati: [],
    },
  ])("exports the log through the save dialog: $caso", async ({ dialogo, comando, messaggio, inviati }) => {
    const ponte = apri({
      leggi_registro_audit: registro(DODICI),
      dialogSave: dialogo,
      esporta_registro_audit: comando,
    });
    await screen.findByText("12 operazioni registrate");
    await userEvent.click(esporta());
    expect((await screen.findByText(messaggio)).getAttribute("role")).toBe("status");
    expect(ponte.di("dialogSave")).toEqual([
      { defaultPath: "mirvessa-registro-operazioni.jsonl", filters: [{ name: "JSON Lines", extensions: ["jsonl"] }] },
    ]);
    expect(ponte.di("esporta_registro_audit")).toEqual(inviati);
  });

  it("clears the previous message when the dialog is cancelled", async () => {
    const risposte = ["/tmp/a.jsonl", null];
    const ponte = apri({
      leggi_registro_audit: registro(DODICI),
      dialogSave: () => risposte.shift(),
      esporta_registro_audit: 12,
    });
    await screen.findByText("12 operazioni registrate");
    await userEvent.click(esporta());
    expect(await screen.findByText("Registro esportato: 12 righe.")).toBeTruthy();
    await userEvent.click(esporta());
    await waitFor(() => expect(ponte.di("dialogSave")).toHaveLength(2));
    await waitFor(() => expect(screen.queryByText("Registro esportato: 12 righe.")).toBeNull());
    expect(ponte.di("esporta_registro_audit")).toHaveLength(1);
  });

  it.each([
    { lingua: "en", attesa: /^16 Dec 2026, \d\d:\d\d:\d\d — Mapping created$/ },
    { lingua: "it", attesa: /^16 dic 2026, \d\d:\d\d:\d\d — Corrispondenza creata$/ },
  ])("writes times for the interface language $lingua", async ({ lingua, attesa }) => {
    localStorage.setItem("mirvessa-ui-language", lingua);
    apri({ leggi_registro_audit: registro([riga(1, "mapping_creato")]) });
    await waitFor(() => expect(document.querySelectorAll(".impostazioni-ultime li")).toHaveLength(1));
    expect(document.querySelector(".impostazioni-ultime li")!.textContent).toMatch(attesa);
  });
});
