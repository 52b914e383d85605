import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { NOMI_E_FORMATI, riassunto } from "../prova/dati";
import type { StatoFornitore } from "./logica";
import { PannelloChat, type PropsPannelloChat } from "./PannelloChat";
import { PonteFinto } from "./ponteFintoChat";

const DOCUMENTO = "Contratto tra [PERSONA_1] e [AZIENDA_1].";

const stato = (...connessi: string[]): StatoFornitore[] => [
  { codice: "openai", nome: "OpenAI", collegata: connessi.includes("openai"), modelli_predefiniti: ["o-1", "o-2", "o-3"] },
  {
    codice: "anthropic",
    nome: "Anthropic (Claude)",
    collegata: connessi.includes("anthropic"),
    modelli_predefiniti: ["a-1", "a-2", "a-3"],
  },
  { codice: "google", nome: "Google (Gemini)", collegata: connessi.includes("google"), modelli_predefiniti: ["g-1"] },
];

const SICURO = riassunto();

let ponte: PonteFinto;

// A bridge where OpenAI is connected with three models and a draft goes through cleanly: the
// draft's protected form is "P(" draft ")" and each exchange grows the mapping by one letter.
function ponteCheRisponde() {
  ponte = new PonteFinto();
  let mapping = "m";
  let risposte = 0;
  ponte.comandi = {
    ai_stato: () => stato("openai"),
    ai_modelli: () => ({ modelli: ["x-1", "x-2", "x-3"], origine: "fornitore", avviso: null }),
    detect_entities: () => ({ entities: [{ id: "e1" }] }),
    estendi_protezione: (args) => {
      mapping += "+";
      return { testo_protetto: `P(${String(args.testo)})`, mapping_cifrato: mapping };
    },
    scan_leak: () => SICURO,
    conferma_revisione_argomenti: () => ["salute"],
    ai_invia: () => ({ testo_protetto: `Risposta ${++risposte} su [PERSONA_1]`, token_ingresso: 1, token_uscita: 1 }),
    restore_response: (args) => ({ status: "ok", restored_text: args.responseText }),
  };
  return ponte;
}

function monta(modifica: Partial<PropsPannelloChat> = {}) {
  const onMappingAggiornato = vi.fn();
  const props: PropsPannelloChat = {
    documentoProtetto: DOCUMENTO,
    sessionId: "sessione-1",
    mappingCifrato: "m",
    puoUscire: true,
    motivoBlocco: null,
    onMappingAggiornato,
    ...modifica,
  };
  const { rerender } = render(<PannelloChat {...props} />);
  return { onMappingAggiornato, cambia: (altro: Partial<PropsPannelloChat>) => rerender(<PannelloChat {...props} {...altro} />) };
}

const modello = () => screen.getByRole("combobox", { name: "Modello" }) as HTMLSelectElement;
const fornitore = () => screen.getByRole("combobox", { name: "Fornitore" }) as HTMLSelectElement;
const bozza = () => screen.getByRole("textbox", { name: "Scrivi un messaggio" }) as HTMLTextAreaElement;
const invia = () => screen.getByRole("button", { name: "Invia" });

async function pronto(atteso = "x-2") {
  await waitFor(() => expect(modello().value).toBe(atteso));
}

async function scriviEInvia(testo: string) {
  fireEvent.change(bozza(), { target: { value: testo } });
  fireEvent.click(invia());
  await waitFor(() => expect(screen.queryByText("Sto elaborando…")).toBeNull());
}

beforeEach(() => {
  window.localStorage.clear();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  PonteFinto.stacca();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("provider and model", () => {
  it.each<[string[], string, boolean]>([
    [["a", "b", "c"], "b", false],
    [["a", "b"], "a", false],
    [["a"], "a", false],
    [[], "", true],
  ])("with the models %o preselects %j", async (modelli, atteso, disabilitato) => {
    ponteCheRisponde().comandi.ai_modelli = () => ({ modelli, origine: "fornitore", avviso: null });
    monta();
    await waitFor(() => expect(ponte.di("ai_modelli")).toEqual([{ fornitore: "openai" }]));
    await waitFor(() => expect(modello().value).toBe(atteso));
    expect(modello().disabled).toBe(disabilitato);
  });

  it("takes the stored model of the stored provider, and forgets it when the user picks a provider", async () => {
    window.localStorage.setItem("mirvessa.chat.selezione", JSON.stringify({ fornitore: "anthropic", modello: "m1" }));
    ponteCheRisponde().comandi.ai_stato = () => stato("openai", "anthropic");
    ponte.comandi.ai_modelli = (args) =>
      args.fornitore === "anthropic"
        ? { modelli: ["m1", "m2", "m3"], origine: "fornitore", avviso: null }
        : { modelli: ["o-1", "o-2", "o-3"], origine: "fornitore", avviso: null };
    monta();
    await pronto("m1");
    expect(fornitore().value).toBe("anthropic");

    fireEvent.change(fornitore(), { target: { value: "openai" } });
    expect(JSON.parse(window.localStorage.getItem("mirvessa.chat.selezione")!)).toEqual({ fornitore: "openai" });
    await pronto("o-2");

    // The stored selection now names the provider alone: the middle model is chosen.
    fireEvent.change(fornitore(), { target: { value: "anthropic" } });
    await pronto("m2");
    fireEvent.change(modello(), { target: { value: "m3" } });
    expect(JSON.parse(window.localStorage.getItem("mirvessa.chat.selezione")!)).toEqual({
      fornitore: "anthropic",
      modello: "m3",
    });
  });

  it.each(["[", "3", '"anthropic"'])("ignores the stored selection %s", async (salvata) => {
    window.localStorage.setItem("mirvessa.chat.selezione", salvata);
    ponteCheRisponde().comandi.ai_stato = () => stato("openai", "anthropic");
    monta();
    await pronto();
    expect(fornitore().value).toBe("openai");
  });

  it("goes on with the user's choice when the storage refuses to write", async () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("QuotaExceededError");
    });
    ponteCheRisponde().comandi.ai_stato = () => stato("openai", "anthropic");
    monta();
    await pronto();
    fireEvent.change(fornitore(), { target: { value: "anthropic" } });
    await waitFor(() => expect(ponte.di("ai_modelli")).toEqual([{ fornitore: "openai" }, { fornitore: "anthropic" }]));
    expect(fornitore().value).toBe("anthropic");
  });

  it("falls back to the provider's default models with the failure as notice", async () => {
    ponteCheRisponde().comandi.ai_modelli = () => {
      throw "La chiave API non è valida.";
    };
    monta();
    await pronto("o-2");
    expect(screen.getByText("La chiave API non è valida.")).toBeTruthy();
    expect([...modello().options].map((o) => o.value)).toEqual(["o-1", "o-2", "o-3"]);
  });

  it("ignores a model list that arrives for a provider no longer selected", async () => {
    ponteCheRisponde().comandi.ai_stato = () => stato("openai", "anthropic");
    let rispondiOpenai: (v: unknown) => void = () => {};
    ponte.comandi.ai_modelli = (args) =>
      args.fornitore === "openai"
        ? new Promise((r) => (rispondiOpenai = r))
        : { modelli: ["a-1", "a-2", "a-3"], origine: "fornitore", avviso: null };
    monta();
    await waitFor(() => expect(ponte.di("ai_modelli")).toHaveLength(1));
    fireEvent.change(fornitore(), { target: { value: "anthropic" } });
    await pronto("a-2");
    await act(async () => rispondiOpenai({ modelli: ["o-1", "o-2", "o-3"], origine: "fornitore", avviso: null }));
    expect(modello().value).toBe("a-2");
  });

  it("shows a failed status request as an alert and works with no provider", async () => {
    ponteCheRisponde().comandi.ai_stato = () => {
      throw new Error("Archivio chiavi illeggibile.");
    };
    monta();
    expect((await screen.findByRole("alert")).textContent).toBe("Archivio chiavi illeggibile.");
    expect(fornitore().disabled).toBe(true);
    expect(fornitore().options[0].textContent).toBe("Nessun fornitore");
    expect(screen.getByText("Collega le chiavi API per chattare con un modello.")).toBeTruthy();
  });
});

describe("notices", () => {
  it.each<[string, Partial<PropsPannelloChat>, string]>([
    ["nothing protected", { documentoProtetto: " " }, "Proteggi prima un documento o un testo: la chat lavora sul testo protetto."],
    [
      "gate closed with a reason",
      { puoUscire: false, motivoBlocco: "Controllo finale in corso." },
      "Chat non disponibile: Controllo finale in corso.",
    ],
    ["gate closed without one", { puoUscire: false }, "Chat non disponibile: il controllo finale non è stato superato"],
    [
      "irreversible",
      { sessionId: null, mappingCifrato: null },
      "La chat funziona con la modalità Reversibile: nella modalità Irreversibile non esiste un mapping per proteggere anche i tuoi messaggi.",
    ],
  ])("%s", async (_caso, props, avviso) => {
    ponteCheRisponde();
    monta(props);
    await pronto();
    expect(document.querySelector(".chat-avviso > p")?.textContent).toBe(avviso);
    if (props.documentoProtetto !== undefined) {
      expect(screen.queryByRole("log")).toBeNull();
      expect(screen.queryByRole("textbox")).toBeNull();
    } else {
      expect(bozza().disabled).toBe(true);
    }
  });

  it("disables the real data without a mapping", async () => {
    ponteCheRisponde();
    monta({ sessionId: null, mappingCifrato: null });
    await pronto();
    const veri = screen.getByRole("button", { name: "Dati veri" }) as HTMLButtonElement;
    expect(veri.disabled).toBe(true);
    expect(veri.title).toBe("Nessun mapping disponibile per questo documento");
  });

  it("without a connected provider offers the key dialog", async () => {
    ponteCheRisponde().comandi.ai_stato = () => stato();
    monta();
    expect(await screen.findByText("Collega le chiavi API per chattare con un modello.")).toBeTruthy();
    const pulsanti = screen.getAllByRole("button", { name: "Collega le chiavi API" });
    expect(pulsanti).toHaveLength(2);
    fireEvent.click(pulsanti[0]);
    expect(screen.getByRole("dialog", { name: "Collega i tuoi fornitori di intelligenza artificiale" })).toBeTruthy();
  });
});

describe("sending", () => {
  it("appends the protected draft and the answer, hands over the grown mapping and sends the history", async () => {
    ponteCheRisponde();
    const { onMappingAggiornato } = monta();
    await pronto();
    await scriviEInvia("Chi è Mario Rossi?");
    expect(ponte.di("detect_entities")).toEqual([{ text: "Chi è Mario Rossi?" }]);
    expect(ponte.di("estendi_protezione")).toEqual([{ testo: "Chi è Mario Rossi?", entita: [{ id: "e1" }], mappingCifrato: "m" }]);
    expect(ponte.di("scan_leak")).toEqual([{ protectedText: "P(Chi è Mario Rossi?)" }]);
    expect(ponte.di("ai_invia")).toEqual([
      {
        richiesta: {
          fornitore: "openai",
          modello: "x-2",
          documento_protetto: DOCUMENTO,
          storico: [],
          messaggio_protetto: "P(Chi è Mario Rossi?)",
        },
      },
    ]);
    const registro = screen.getByRole("log", { name: "Conversazione" });
    expect(registro.querySelector("#voce-1")?.textContent).toBe("Tu:P(Chi è Mario Rossi?)");
    expect(registro.querySelector("#voce-2")?.textContent).toBe("Assistente:Risposta 1 su [PERSONA_1]CopiaSalva con i miei dati…");
    expect(bozza().value).toBe("");
    expect(document.activeElement).toBe(bozza());
    expect(onMappingAggiornato).toHaveBeenCalledWith("m+");

    await scriviEInvia("E poi?");
    expect(ponte.di("estendi_protezione")[1].mappingCifrato).toBe("m+");
    expect((ponte.di("ai_invia")[1].richiesta as { storico: unknown }).storico).toEqual([
      { ruolo: "utente", testo: "P(Chi è Mario Rossi?)" },
      { ruolo: "assistente", testo: "Risposta 1 su [PERSONA_1]" },
    ]);
    expect(registro.querySelector("#voce-4")).not.toBeNull();
    expect(onMappingAggiornato).toHaveBeenLastCalledWith("m++");
  });

  it("does not hand over a mapping that did not change", async () => {
    ponteCheRisponde().comandi.estendi_protezione = (args) => ({ testo_protetto: String(args.testo), mapping_cifrato: "m" });
    const { onMappingAggiornato } = monta();
    await pronto();
    await scriviEInvia("ciao");
    expect(ponte.di("ai_invia")).toHaveLength(1);
    expect(onMappingAggiornato).not.toHaveBeenCalled();
  });

  it("sends with Enter, and Shift+Enter is a new line", async () => {
    ponteCheRisponde();
    monta();
    await pronto();
    fireEvent.change(bozza(), { target: { value: "riga" } });
    fireEvent.keyDown(bozza(), { key: "Enter", shiftKey: true });
    expect(ponte.di("detect_entities")).toHaveLength(0);
    fireEvent.keyDown(bozza(), { key: "Enter" });
    await waitFor(() => expect(ponte.di("ai_invia")).toHaveLength(1));
  });

  it.each<[string, (p: PonteFinto) => void, string, string]>([
    [
      "a protected draft of risk Medio",
      (p) => (p.comandi.scan_leak = () => ({ ...SICURO, risk: "Medio" })),
      "Il messaggio contiene ancora dati personali che non sono riuscito a proteggere. Non l'ho inviato.",
      "bloccato",
    ],
    [
      "a blocked protected draft",
      (p) => (p.comandi.scan_leak = () => ({ ...SICURO, blocked: true, risk: "Alto" })),
      "Il messaggio contiene ancora dati personali che non sono riuscito a proteggere. Non l'ho inviato.",
      "bloccato",
    ],
    [
      "a missing summary",
      (p) => (p.comandi.scan_leak = () => null),
      "Il messaggio contiene ancora dati personali che non sono riuscito a proteggere. Non l'ho inviato.",
      "bloccato",
    ],
    [
      "a failing protection",
      (p) =>
        (p.comandi.estendi_protezione = () => {
          throw "Il mapping del documento non si legge: ripeti la protezione.";
        }),
      "Il mapping del documento non si legge: ripeti la protezione.",
      "errore",
    ],
    [
      "a failing detection",
      (p) =>
        (p.comandi.detect_entities = () => {
          throw new Error("Errore nel rilevamento.");
        }),
      "Errore nel rilevamento.",
      "errore",
    ],
    [
      "a failing final check",
      (p) =>
        (p.comandi.scan_leak = () => {
          throw 42;
        }),
      "Errore imprevisto.",
      "errore",
    ],
    [
      "a failing send",
      (p) =>
        (p.comandi.ai_invia = () => {
          throw "Il fornitore non è raggiungibile. Controlla la connessione a internet e riprova.";
        }),
      "Il fornitore non è raggiungibile. Controlla la connessione a internet e riprova.",
      "errore",
    ],
  ])("%s keeps the draft and appends nothing", async (_caso, prepara, testo, tipo) => {
    prepara(ponteCheRisponde());
    const { onMappingAggiornato } = monta();
    await pronto();
    await scriviEInvia("Mario Rossi, nato il 3/4/1970");
    const errore = screen.getByRole("alert");
    expect(errore.textContent).toBe(testo);
    expect(errore.classList.contains(tipo)).toBe(true);
    expect(bozza().value).toBe("Mario Rossi, nato il 3/4/1970");
    expect(screen.getByRole("log").querySelector(".chat-voce")).toBeNull();
    if (tipo === "bloccato") expect(ponte.di("ai_invia")).toHaveLength(0);
    expect(onMappingAggiornato).not.toHaveBeenCalled();
    expect((invia() as HTMLButtonElement).disabled).toBe(false);
  });

  it("sends nothing for a blank draft or while busy", async () => {
    ponteCheRisponde();
    let rispondi: (v: unknown) => void = () => {};
    ponte.comandi.ai_invia = () => new Promise((r) => (rispondi = r));
    monta();
    await pronto();
    fireEvent.change(bozza(), { target: { value: "   " } });
    fireEvent.keyDown(bozza(), { key: "Enter" });
    expect(ponte.di("detect_entities")).toHaveLength(0);

    fireEvent.change(bozza(), { target: { value: "uno" } });
    fireEvent.keyDown(bozza(), { key: "Enter" });
    await waitFor(() => expect(ponte.di("ai_invia")).toHaveLength(1));
    expect(screen.getByText("Sto elaborando…")).toBeTruthy();
    expect((invia() as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(bozza(), { key: "Enter" });
    expect(ponte.di("detect_entities")).toHaveLength(1);
    await act(async () => rispondi({ testo_protetto: "ok", token_ingresso: 1, token_uscita: 1 }));
    expect(screen.queryByText("Sto elaborando…")).toBeNull();
  });

  it("opens the key dialog instead of sending when no provider is selected", async () => {
    ponteCheRisponde().comandi.ai_stato = () => stato();
    monta();
    await screen.findByText("Collega le chiavi API per chattare con un modello.");
    fireEvent.change(bozza(), { target: { value: "ciao" } });
    fireEvent.keyDown(bozza(), { key: "Enter" });
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(ponte.di("detect_entities")).toHaveLength(0);
  });

  it("sends nothing with the composer disabled", async () => {
    ponteCheRisponde();
    monta({ puoUscire: false });
    await pronto();
    fireEvent.change(bozza(), { target: { value: "ciao" } });
    fireEvent.keyDown(bozza(), { key: "Enter" });
    expect(ponte.di("detect_entities")).toHaveLength(0);
  });
});

describe("re-reading confirmation", () => {
  it("quotes the protected draft, sends exactly it after the confirmation", async () => {
    ponteCheRisponde().comandi.scan_leak = () => ({
      ...SICURO,
      argomenti_particolari: ["salute"],
      revisione_obbligatoria: true,
      motivo_revisione: "argomenti",
    });
    monta();
    await pronto();
    await scriviEInvia("Ha il diabete");
    expect(screen.getByText("Il messaggio parla ancora di argomenti delicati (salute): non l'ho inviato.")).toBeTruthy();
    expect(document.querySelector("blockquote")?.textContent).toBe("P(Ha il diabete)");
    expect(ponte.di("ai_invia")).toHaveLength(0);
    expect(ponte.di("conferma_revisione_argomenti")).toHaveLength(0);

    fireEvent.click(
      screen.getByRole("button", {
        name: "Ho riletto il messaggio protetto: nessun dato di categoria particolare è rimasto in chiaro. Invia",
      }),
    );
    await waitFor(() => expect(ponte.di("ai_invia")).toHaveLength(1));
    expect(ponte.di("conferma_revisione_argomenti")).toEqual([{ protectedText: "P(Ha il diabete)" }]);
    const confermaPrima = ponte.chiamate.findIndex((c) => c.cmd === "conferma_revisione_argomenti");
    expect(confermaPrima).toBeLessThan(ponte.chiamate.findIndex((c) => c.cmd === "ai_invia"));
    expect((ponte.di("ai_invia")[0].richiesta as { messaggio_protetto: string }).messaggio_protetto).toBe(
      "P(Ha il diabete)",
    );
    await waitFor(() => expect(document.querySelector("#voce-2")).not.toBeNull());
    expect(document.querySelector("blockquote")).toBeNull();
  });

  it("for another reason asks to re-read for personal data", async () => {
    ponteCheRisponde().comandi.scan_leak = () => ({ ...SICURO, revisione_obbligatoria: true, motivo_revisione: "politica" });
    monta();
    await pronto();
    await scriviEInvia("testo");
    expect(
      screen.getByText("Rileggi il messaggio protetto prima che parta: il riconoscimento automatico può non vedere tutto."),
    ).toBeTruthy();
    expect(
      screen.getByRole("button", { name: "Ho riletto il messaggio protetto: nessun dato personale è rimasto in chiaro. Invia" }),
    ).toBeTruthy();
  });

  it("is discarded by typing", async () => {
    ponteCheRisponde().comandi.scan_leak = () => ({ ...SICURO, argomenti_particolari: ["salute"] });
    monta();
    await pronto();
    await scriviEInvia("Ha il diabete");
    expect(document.querySelector("blockquote")).not.toBeNull();
    fireEvent.change(bozza(), { target: { value: "Ha il diabete." } });
    expect(document.querySelector("blockquote")).toBeNull();
  });

  it("is asked again when the draft's protected form changed", async () => {
    ponteCheRisponde().comandi.scan_leak = () => ({ ...SICURO, argomenti_particolari: ["salute"] });
    let giro = 0;
    ponte.comandi.estendi_protezione = () => ({ testo_protetto: `forma ${++giro}`, mapping_cifrato: "m" });
    monta();
    await pronto();
    await scriviEInvia("Ha il diabete");
    fireEvent.click(screen.getByRole("button", { name: /^Ho riletto/ }));
    await waitFor(() => expect(document.querySelector("blockquote")?.textContent).toBe("forma 2"));
    expect(ponte.di("ai_invia")).toHaveLength(0);
  });
});

describe("chips and the real-data view", () => {
  it("shows the values the session knows, the other tokens as not restorable", async () => {
    ponteCheRisponde().comandi.ai_invia = () => ({
      testo_protetto: "[PERSONA_1] e [FOO_1] e [EMAIL_9] e [PERSONA]",
      token_ingresso: 1,
      token_uscita: 1,
    });
    ponte.comandi.restore_response = (args) =>
      args.responseText === "[PERSONA_1]"
        ? { status: "ok", restored_text: "Mario Rossi" }
        : args.responseText === "[FOO_1]"
          ? { status: "session_not_found", restored_text: "Luigi" }
          : { status: "ok", restored_text: args.responseText };
    monta();
    await pronto();
    await scriviEInvia("ciao");
    const risposta = document.querySelector("#voce-2 .chat-bolla")!;
    const chip = (testo: string) => within(risposta as HTMLElement).getByText(testo);
    expect(chip("[PERSONA_1]").className).toBe("chat-chip person senza-valore");
    expect(chip("[FOO_1]").className).toBe("chat-chip other senza-valore");
    expect(risposta.querySelectorAll(".chat-chip")).toHaveLength(3);
    expect(risposta.textContent).toContain("[PERSONA]");

    fireEvent.click(screen.getByRole("button", { name: "Dati veri" }));
    await waitFor(() => expect(chip("Mario Rossi").title).toBe("Era [PERSONA_1]"));
    expect(chip("Mario Rossi").classList.contains("reale")).toBe(true);
    expect(chip("[FOO_1]").title).toBe("Non ripristinabile: il dato non è nel documento");
    expect(chip("[EMAIL_9]").title).toBe("Non ripristinabile: il dato non è nel documento");
    expect(screen.getByText("I dati veri si vedono solo qui, sul tuo computer. Non sono mai stati inviati.")).toBeTruthy();
    expect(ponte.di("restore_response").map((a) => a.responseText)).toEqual(["[PERSONA_1]", "[FOO_1]", "[EMAIL_9]"]);
    expect(ponte.di("restore_response")[0]).toEqual({
      responseText: "[PERSONA_1]",
      sessionId: "sessione-1",
      mappingCifrato: "m+",
    });

    fireEvent.click(screen.getByRole("button", { name: "Nuova conversazione" }));
    expect(document.querySelector(".chat-voce")).toBeNull();
    expect(screen.getByRole("button", { name: "Dati protetti" }).getAttribute("aria-pressed")).toBe("true");
    await scriviEInvia("ancora");
    expect(document.querySelector("#voce-3")).not.toBeNull();
  });
});

describe("answers are text", () => {
  it.each<[string, string, string]>([
    ["## Titolo", "h4", "Titolo"],
    ["a **b** c", "strong", "b"],
    ["1) x", "ol > li", "x"],
  ])("%j is built with %s", async (risposta, selettore, testo) => {
    ponteCheRisponde().comandi.ai_invia = () => ({ testo_protetto: risposta, token_ingresso: 1, token_uscita: 1 });
    monta();
    await pronto();
    await scriviEInvia("?");
    expect(document.querySelector(`#voce-2 ${selettore}`)?.textContent).toBe(testo);
  });

  it("shows markup as written and makes no element of it", async () => {
    const risposta = "<img src=x onerror=alert(1)>\n\n<b>x</b>\n\n- a\n- b";
    ponteCheRisponde().comandi.ai_invia = () => ({ testo_protetto: risposta, token_ingresso: 1, token_uscita: 1 });
    monta();
    await pronto();
    await scriviEInvia("<i>io</i>");
    const bolla = document.querySelector("#voce-2 .chat-bolla")!;
    expect(bolla.querySelector("img, b")).toBeNull();
    expect(bolla.querySelectorAll("ul > li")).toHaveLength(2);
    expect(bolla.textContent).toContain("<img src=x onerror=alert(1)>");
    expect(bolla.textContent).toContain("<b>x</b>");
    expect(document.querySelector("#voce-1 i")).toBeNull();
  });
});

describe("copy and save", () => {
  async function conRisposta(prepara: (p: PonteFinto) => void = () => {}) {
    prepara(ponteCheRisponde());
    monta();
    await pronto();
    await scriviEInvia("?");
    return within(document.querySelector("#voce-2") as HTMLElement);
  }

  it.each<[string, unknown, string]>([
    ["a working clipboard", null, "Copiato"],
    ["a refusing clipboard", "Appunti non disponibili", "Non riesco a copiare"],
  ])("with %s shows the outcome for 2,500 ms", async (_caso, rifiuto, esito) => {
    const voce = await conRisposta((p) => {
      p.servizi.clipboardWriteText = () => {
        if (rifiuto !== null) throw rifiuto;
        return null;
      };
    });
    vi.useFakeTimers();
    await act(async () => {
      fireEvent.click(voce.getByRole("button", { name: "Copia" }));
    });
    expect(ponte.chiamateServizi).toEqual([{ cmd: "clipboardWriteText", args: { text: "Risposta 1 su [PERSONA_1]" } }]);
    expect(voce.getByText(esito)).toBeTruthy();
    act(() => vi.advanceTimersByTime(2_499));
    expect(voce.queryByText(esito)).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(voce.queryByText(esito)).toBeNull();
  });

  it("copies the text of the real-data view", async () => {
    const voce = await conRisposta((p) => {
      p.servizi.clipboardWriteText = () => null;
      p.comandi.restore_response = () => ({ status: "ok", restored_text: "Mario Rossi" });
    });
    fireEvent.click(screen.getByRole("button", { name: "Dati veri" }));
    await voce.findByText("Mario Rossi");
    fireEvent.click(voce.getByRole("button", { name: "Copia" }));
    await voce.findByText("Copiato");
    expect(ponte.chiamateServizi[0].args).toEqual({ text: "Risposta 1 su Mario Rossi" });
  });

  it.each<[string, (p: PonteFinto) => void, string, Record<string, unknown> | null]>([
    [
      "a mapping that does not open",
      (p) => (p.comandi.restore_response = () => ({ status: "decryption_error", restored_text: "" })),
      "Non riesco a rimettere i dati veri: il mapping non si apre su questo computer.",
      null,
    ],
    ["a cancelled dialog", (p) => (p.servizi.dialogSave = () => null), "Annullato", null],
    [
      "a path without extension",
      (p) => (p.servizi.dialogSave = () => "/home/u/risposta"),
      "Salvato",
      { text: "vero", title: "Risposta", format: "docx", path: "/home/u/risposta" },
    ],
    [
      "a text file",
      (p) => (p.servizi.dialogSave = () => "/home/u/x.TXT"),
      "Salvato",
      { text: "vero", title: "Risposta", format: "testo", path: "/home/u/x.TXT" },
    ],
    [
      "a failing export",
      (p) => {
        p.servizi.dialogSave = () => "/home/u/r.pdf";
        p.comandi.export_document = () => {
          throw "Impossibile scrivere il file.";
        };
      },
      "Impossibile scrivere il file.",
      { text: "vero", title: "Risposta", format: "pdf", path: "/home/u/r.pdf" },
    ],
    [
      "an export failing without a text",
      (p) => {
        p.servizi.dialogSave = () => "/home/u/r.pdf";
        p.comandi.export_document = () => {
          throw "";
        };
      },
      "Salvataggio non riuscito.",
      { text: "vero", title: "Risposta", format: "pdf", path: "/home/u/r.pdf" },
    ],
  ])("with %s", async (_caso, prepara, esito, esportazione) => {
    const voce = await conRisposta((p) => {
      p.comandi.restore_response = () => ({ status: "ok", restored_text: "vero" });
      p.comandi.export_document = () => null;
      prepara(p);
    });
    fireEvent.click(voce.getByRole("button", { name: "Salva con i miei dati…" }));
    expect((await voce.findByRole("status")).textContent).toBe(esito);
    expect(ponte.di("restore_response")[0]).toEqual({
      responseText: "Risposta 1 su [PERSONA_1]",
      sessionId: "sessione-1",
      mappingCifrato: "m+",
    });
    expect(ponte.di("export_document")).toEqual(esportazione === null ? [] : [esportazione]);
    if (ponte.chiamateServizi.length > 0) {
      expect(ponte.chiamateServizi[0]).toEqual({
        cmd: "dialogSave",
        args: {
          defaultPath: "risposta.docx",
          filters: [
            { name: "Word", extensions: ["docx"] },
            { name: "PDF", extensions: ["pdf"] },
            { name: "Testo", extensions: ["txt"] },
          ],
        },
      });
    }
  });

  it("saves an answer under every name of the shared table in that name's format", async () => {
    let nome = "";
    const voce = await conRisposta((p) => {
      p.comandi.export_document = () => null;
      p.servizi.dialogSave = () => nome;
    });
    const salva = () => voce.getByRole("button", { name: "Salva con i miei dati…" }) as HTMLButtonElement;
    for (const [percorso] of NOMI_E_FORMATI) {
      nome = percorso;
      const prima = ponte.di("export_document").length;
      fireEvent.click(salva());
      await waitFor(() => expect(ponte.di("export_document")).toHaveLength(prima + 1));
      await waitFor(() => expect(salva().disabled).toBe(false));
    }
    expect(ponte.di("export_document").map(({ path, format }) => [path, format])).toEqual(NOMI_E_FORMATI);
  });

  it("offers the save only with real data and an open chat", async () => {
    ponteCheRisponde();
    const { cambia } = monta();
    await pronto();
    await scriviEInvia("?");
    const salva = () => screen.queryByRole("button", { name: "Salva con i miei dati…" });
    expect(salva()).not.toBeNull();
    cambia({ puoUscire: false });
    expect(salva()).toBeNull();
    cambia({ sessionId: null });
    expect(salva()).toBeNull();
    expect(screen.getByRole("button", { name: "Copia" })).toBeTruthy();
  });
});

describe("the panel as a user drives it", () => {
  it("connects a key from the panel and then chats", async () => {
    ponteCheRisponde();
    let collegata = false;
    ponte.comandi.ai_stato = () => (collegata ? stato("google") : stato());
    ponte.comandi.ai_salva_chiave = () => {
      collegata = true;
      return { codice: "google", collegata: true, verificata: true, modelli: ["g-1"], avviso: null };
    };
    ponte.comandi.ai_modelli = () => ({ modelli: ["g-1"], origine: "fornitore", avviso: null });
    const utente = userEvent.setup();
    monta();
    await utente.click(await screen.findByRole("button", { name: "Chiavi API" }));
    await utente.type(screen.getByLabelText("Chiave API di Google (Gemini)"), "g-key{Enter}");
    await screen.findByText("Chiave verificata.");
    await utente.keyboard("{Escape}");
    await pronto("g-1");
    await utente.type(bozza(), "Ciao{Enter}");
    await waitFor(() => expect(document.querySelector("#voce-2")).not.toBeNull());
    expect((ponte.di("ai_invia")[0].richiesta as { fornitore: string }).fornitore).toBe("google");
  });
});
