import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { I18nProvider } from "../i18n/I18nProvider";
import { riassunto } from "../prova/dati";
import type { ValoreWorkspace } from "./contesto";
import { installaPonte, type Gestore, type PonteFinto } from "./ponteFintoWorkspace";
import { descrizioneNer } from "./RigaRilevamento";
import type { StatoWorkspace } from "./stato";
import type { CoperturaScansione, DetectedEntity, LeakScanSummary, LoadDocumentResponse } from "./tipi";
import { Workspace } from "./Workspace";

type Sonda = ValoreWorkspace & { stato: StatoWorkspace };

// The drawer's place reaches the workspace's state as the drawer itself will, reading all of it.
const sonda = vi.hoisted(() => ({ valore: null as Sonda | null }));
vi.mock("./CassettoElementi", async () => {
  const { useStatoWorkspace, useWorkspace } = await import("./contesto");
  return {
    CassettoElementi: () => {
      sonda.valore = { ...useWorkspace(), stato: useStatoWorkspace((s) => s) };
      return null;
    },
  };
});

function ws(): Sonda {
  if (!sonda.valore) throw new Error("workspace non montato");
  return sonda.valore;
}

const TESTO = "Il sottoscritto Mario Rossi scrive da mario.rossi@example.it.";

function entita(id: string, campi: Partial<DetectedEntity> = {}): DetectedEntity {
  return {
    id,
    category: "Email",
    original_value: "mario.rossi@example.it",
    start: 38,
    end: 60,
    source: "DeterministicRule",
    confidence: "High",
    deterministically_validated: true,
    review_status: "Pending",
    placeholder: null,
    ...campi,
  };
}

const COPERTURA: CoperturaScansione = {
  dizionari_usati: ["sanita"],
  dizionari_mancanti: [],
  ner_attivo: true,
  ner_modello: "xx_ent_wiki_sm",
  voci_vocabolario: 0,
  impronta_testo: "18446744073709551615",
};

function rilevamento(entities: DetectedEntity[]) {
  return {
    entities,
    ner_ran: true,
    ner_error: null,
    ner_model: "xx_ent_wiki_sm",
    ner_license: "MIT",
    dictionaries_used: [],
    coverage: COPERTURA,
  };
}

// The default policy asks for the re-reading of every protected text.
function esito(campi: Partial<LeakScanSummary> = {}): LeakScanSummary {
  return riassunto({ revisione_obbligatoria: true, motivo_revisione: "politica", ...campi });
}

function fallisce(testo: string): Gestore {
  return () => {
    throw new Error(testo);
  };
}

let ponte: PonteFinto;
let errori: ReturnType<typeof vi.spyOn>;

function avvia(gestori: Record<string, Gestore> = {}, servizi: Record<string, Gestore> = {}) {
  let sessione = 0;
  ponte = installaPonte(
    {
      list_dictionaries: () => [{ id: "sanita", name: "Sanità", version: "1", description: "", language: "it", pattern_count: 3, enabled: true }],
      list_vocabulary: () => ({ schema_version: 1, voci: [{ id: "v1", termine: "Acme" }] }),
      detect_entities: () => rilevamento([entita("email_0")]),
      check_scan_freshness: () => true,
      protect_text: () => ({ protected_text: "Il sottoscritto [PERSONA_1] scrive da [EMAIL_1].", session_id: `s${++sessione}`, mapping_cifrato: "m" }),
      scan_leak: () => esito(),
      conferma_revisione_argomenti: () => [],
      discard_session: () => null,
      ...gestori,
    },
    servizi,
  );
  return render(
    <I18nProvider>
      <Workspace />
    </I18nProvider>,
  );
}

const editor = () => screen.getByPlaceholderText<HTMLTextAreaElement>("Incolla o scrivi qui il testo da proteggere...");
const pulsante = (nome: string) => screen.getByRole<HTMLButtonElement>("button", { name: nome });
const classi = (selettore: string) => [...(document.querySelector(selettore)?.classList ?? [])];
const rileva = () => pulsante("Rileva dati sensibili");
const proteggi = () => pulsante("Proteggi testo");

async function scrivi(testo: string) {
  fireEvent.change(editor(), { target: { value: testo } });
}

async function rilevaTesto(testo = TESTO) {
  await scrivi(testo);
  fireEvent.click(rileva());
  await waitFor(() => expect(ws().stato.analisi.lastDetectedText).toBe(testo));
}

async function proteggiTesto() {
  const prima = ponte.argomenti("scan_leak").length;
  fireEvent.click(proteggi());
  await waitFor(() => expect(ws().stato.controllo.statoControllo).not.toBe("in-corso"));
  await waitFor(() => expect(ponte.argomenti("scan_leak").length).toBe(prima + 1));
}

function trascina(evento: Parameters<NonNullable<Window["__mirvessaTrascinamento"]>>[0]) {
  act(() => window.__mirvessaTrascinamento?.(evento));
}

beforeEach(() => {
  sonda.valore = null;
  errori = vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  errori.mockRestore();
});

describe("enabling", () => {
  it("keeps both buttons off for a blank text", () => {
    avvia();
    fireEvent.change(editor(), { target: { value: "   " } });
    expect(rileva().disabled).toBe(true);
    expect(proteggi().disabled).toBe(true);
  });

  it("holds the protection while a critical finding of low confidence waits", async () => {
    const critico = entita("cf_0", { category: "CodiceFiscale", confidence: "Low", original_value: "RSSMRA85T10H501O" });
    avvia({ detect_entities: () => rilevamento([critico]) });
    await rilevaTesto("Codice RSSMRA85T10H501O.");
    const avviso =
      "Alcuni elementi critici a bassa affidabilità richiedono una decisione (conferma, modifica o ignora) prima di procedere.";
    expect(proteggi().disabled).toBe(true);
    screen.getByText(avviso);
    act(() => ws().invia({ tipo: "aggiornaEntita", id: "cf_0", campi: { review_status: "Confirmed" } }));
    expect(proteggi().disabled).toBe(false);
    expect(screen.queryByText(avviso)).toBeNull();
  });
});

describe("nothing to protect", () => {
  it("says so when every finding was ignored", async () => {
    avvia();
    await rilevaTesto();
    act(() => ws().invia({ tipo: "aggiornaEntita", id: "email_0", campi: { review_status: "Rejected" } }));
    fireEvent.click(proteggi());
    await screen.findByText("Tutte le entità trovate sono state ignorate: non c'è niente da proteggere.");
    expect(ponte.argomenti("protect_text")).toEqual([]);
    expect(ws().stato.protezione.protectedText).toBe("");
  });

  it("says so when the detection run by the protection finds nothing in the edited text", async () => {
    let giro = 0;
    avvia({ detect_entities: () => rilevamento(giro++ === 0 ? [entita("email_0")] : []) });
    await rilevaTesto();
    await scrivi("Un testo senza dati.");
    fireEvent.click(proteggi());
    await screen.findByText("In questo testo non è stato trovato nessun dato personale: non c'è niente da proteggere.");
    expect(ponte.argomenti("detect_entities").at(-1)).toEqual({ text: "Un testo senza dati." });
    expect(ponte.argomenti("protect_text")).toEqual([]);
  });

  it("stops at a failing detection and protects nothing", async () => {
    let giro = 0;
    avvia({
      detect_entities: () => {
        if (giro++ > 0) throw new Error("riconoscitore fermo");
        return rilevamento([entita("email_0")]);
      },
    });
    await rilevaTesto();
    await scrivi(`${TESTO} Altro.`);
    fireEvent.click(proteggi());
    await screen.findByText("Errore durante il rilevamento. Riprova.");
    expect(ponte.argomenti("protect_text")).toEqual([]);
    expect(errori).toHaveBeenCalledWith("Errore nel rilevamento:", "riconoscitore fermo");
  });
});

describe("the review across detections", () => {
  // Each detection gives new ids: only the place and the kind of a finding tie it to the earlier one.
  function avviaConRevisione(gestori: Record<string, Gestore> = {}) {
    let giro = 0;
    avvia({
      detect_entities: () => {
        giro += 1;
        return rilevamento([
          entita(`persona_${giro}`, { category: "NomeCompleto", original_value: "Mario Rossi", start: 16, end: 27 }),
          entita(`email_${giro}`),
        ]);
      },
      add_vocabulary_term: () => ({}),
      ...gestori,
    });
  }
  async function rivedi() {
    await rilevaTesto();
    act(() => ws().invia({ tipo: "aggiornaEntita", id: "persona_1", campi: { review_status: "Confirmed" } }));
    act(() => ws().invia({ tipo: "aggiornaEntita", id: "email_1", campi: { review_status: "Rejected" } }));
  }
  // The same text once more, answered as out of date: the stale banner shows on an unchanged text.
  async function scansioneVecchia() {
    await scrivi(`${TESTO} `);
    await scrivi(TESTO);
    await screen.findByText("Scansione non aggiornata");
  }
  const stati = () => ws().stato.analisi.entities.map((e) => [e.id, e.review_status]);

  it.each([
    {
      come: "the stale banner's re-scan",
      fai: async () => {
        await scansioneVecchia();
        fireEvent.click(pulsante("Ripeti la scansione"));
      },
      attesi: [["persona_2", "Confirmed"], ["email_2", "Rejected"]],
    },
    {
      come: "Oscura selezione",
      fai: async () => {
        const da = TESTO.indexOf("sottoscritto");
        editor().setSelectionRange(da, da + "sottoscritto".length);
        fireEvent.select(editor());
        fireEvent.click(screen.getByRole("button", { name: /Oscura selezione/ }));
      },
      attesi: [["persona_2", "Confirmed"], ["email_2", "Rejected"]],
    },
    {
      come: "Rileva dati sensibili, which starts afresh",
      fai: async () => fireEvent.click(rileva()),
      attesi: [["persona_2", "Pending"], ["email_2", "Pending"]],
    },
  ])("after $come", async ({ fai, attesi }) => {
    avviaConRevisione({ check_scan_freshness: () => false });
    await rivedi();
    await fai();
    await waitFor(() => expect(ponte.argomenti("detect_entities")).toHaveLength(2));
    await waitFor(() => expect(stati()).toEqual(attesi));
  });

  it("leaves an ignored finding out of the protection that detects a stale scan again", async () => {
    avviaConRevisione({ check_scan_freshness: () => false });
    await rivedi();
    await scansioneVecchia();
    await proteggiTesto();
    expect(ponte.argomenti("detect_entities")).toHaveLength(2);
    const inviate = ponte.argomenti("protect_text")[0].entities as DetectedEntity[];
    expect(inviate.map((e) => [e.id, e.review_status])).toEqual([["persona_2", "Confirmed"]]);
  });
});

describe("protection sessions", () => {
  it("discards the first session once the second arrives, and the rest when taken down", async () => {
    const { unmount } = avvia();
    await rilevaTesto();
    await proteggiTesto();
    expect(ponte.argomenti("discard_session")).toEqual([]);
    await proteggiTesto();
    await waitFor(() => expect(ponte.argomenti("discard_session")).toEqual([{ sessionId: "s1" }]));
    expect(ws().stato.protezione.createdSessions).toEqual(["s2"]);
    unmount();
    expect(ponte.argomenti("discard_session")).toEqual([{ sessionId: "s1" }, { sessionId: "s2" }]);
  });

  it("discards what it holds when the page goes away", async () => {
    avvia();
    await rilevaTesto();
    await proteggiTesto();
    act(() => {
      window.dispatchEvent(new Event("pagehide"));
    });
    expect(ponte.argomenti("discard_session")).toEqual([{ sessionId: "s1" }]);
    expect(ws().stato.protezione.createdSessions).toEqual([]);
  });

  it("discards its own session when a stored document is reopened, never the stored one", async () => {
    avvia();
    await rilevaTesto();
    await proteggiTesto();
    act(() =>
      ws().azioni.riapri({
        id: "doc-1",
        originalText: TESTO,
        protectedText: "Il sottoscritto [PERSONA_1] scrive da [EMAIL_1].",
        entities: [entita("email_0", { review_status: "Confirmed" })],
        leakScanResult: esito(),
        coverage: COPERTURA,
        sessionId: "salvata",
        mappingCifrato: "m-salvato",
      }),
    );
    await waitFor(() => expect(ponte.argomenti("discard_session")).toEqual([{ sessionId: "s1" }]));
    expect(ponte.argomenti("check_scan_freshness")).toEqual([{ text: TESTO, coverage: COPERTURA }]);
    await proteggiTesto();
    expect(ws().stato.protezione.createdSessions).toEqual(["s2"]);
    expect(ponte.argomenti("discard_session")).toEqual([{ sessionId: "s1" }]);
  });

  it("sends the irreversible mode as anonymize and holds no session", async () => {
    avvia({ protect_text: () => ({ protected_text: "Scrive da [EMAIL].", session_id: null, mapping_cifrato: null }) });
    await rilevaTesto();
    fireEvent.click(screen.getByLabelText("Irreversibile"));
    await proteggiTesto();
    expect(ponte.argomenti("protect_text")).toEqual([{ text: TESTO, entities: [entita("email_0")], mode: "anonymize" }]);
    expect(ws().stato.protezione.createdSessions).toEqual([]);
    expect(ws().stato.protezione.sessionId).toBeNull();
  });

  it("keeps the previous protection when protect_text fails", async () => {
    let giro = 0;
    avvia({
      protect_text: () => {
        if (giro++ > 0) throw new Error("Chiave locale non disponibile.");
        return { protected_text: "Scrive da [EMAIL_1].", session_id: "s1", mapping_cifrato: "m" };
      },
    });
    await rilevaTesto();
    await proteggiTesto();
    fireEvent.click(proteggi());
    await screen.findByText("Errore durante la protezione del testo. Riprova.");
    expect(ws().stato.protezione.protectedText).toBe("Scrive da [EMAIL_1].");
    expect(ws().stato.protezione.sessionId).toBe("s1");
    expect(errori).toHaveBeenCalledWith("Errore nella protezione:", "Chiave locale non disponibile.");
  });
});

describe("a new text", () => {
  it.each([
    ["a paste over the whole text", 0, TESTO.length, "Altro testo.", 1],
    ["a paste inside the text", 3, 3, "Altro testo.", 0],
  ])("counts %s as a new text or not", async (_nome, da, a, incollato, attesi) => {
    avvia();
    await scrivi(TESTO);
    const prima = ws().stato.documento.testiNuovi;
    const area = editor();
    area.setSelectionRange(da, a);
    const evento = new Event("paste", { bubbles: true, cancelable: true });
    Object.defineProperty(evento, "clipboardData", { value: { getData: () => incollato } });
    fireEvent(area, evento);
    fireEvent.change(area, { target: { value: TESTO.slice(0, da) + incollato + TESTO.slice(a) } });
    expect(ws().stato.documento.testiNuovi - prima).toBe(attesi);
  });
});

describe("re-reading", () => {
  it.each([
    ["succeeds", () => ["salute"]],
    ["fails", fallisce("registro chiuso")],
  ])("asks for it under the policy and counts the confirmation when the call %s", async (_nome, conferma) => {
    avvia({ conferma_revisione_argomenti: conferma });
    await rilevaTesto();
    await proteggiTesto();
    screen.getByText("Rileggi il testo protetto prima che parta: il riconoscimento automatico può non vedere tutto.");
    fireEvent.click(pulsante("Ho riletto il testo protetto: nessun dato personale è rimasto in chiaro"));
    await screen.findByText("Rilettura confermata da te. Copia ed esportazione sono sbloccate.");
    expect(ponte.argomenti("conferma_revisione_argomenti")).toEqual([
      { protectedText: "Il sottoscritto [PERSONA_1] scrive da [EMAIL_1]." },
    ]);
  });

  it("names the topics and waits again after a protection with the same output", async () => {
    avvia({
      scan_leak: () => esito({ argomenti_particolari: ["salute", "dati genetici"], motivo_revisione: "argomenti" }),
    });
    await rilevaTesto();
    await proteggiTesto();
    screen.getByText("Argomenti trovati: salute, dati genetici.");
    const conferma = "Ho riletto il testo protetto: nessun dato di categoria particolare è rimasto in chiaro";
    fireEvent.click(pulsante(conferma));
    await screen.findByText("Rilettura confermata da te (salute, dati genetici). Copia ed esportazione sono sbloccate.");
    await proteggiTesto();
    pulsante(conferma);
  });

  it("names the words in a script the recognition cannot read, under every reason", async () => {
    const rilievo = { category: "ScritturaNonLatina", value: "أحمد كريم", start: 20, end: 37, severity: "Medio" };
    const riga =
      "Nel testo protetto restano in chiaro parole in un alfabeto che il riconoscimento dei nomi non sa leggere: أحمد كريم. Se sono nomi di persona, oscurale prima che il testo esca.";
    const motivi: Partial<LeakScanSummary>[] = [
      { motivo_revisione: "rischio_medio" },
      { argomenti_particolari: ["salute"], motivo_revisione: "argomenti" },
    ];
    for (const campi of motivi) {
      cleanup();
      avvia({ scan_leak: () => esito({ risk: "Medio", findings: [rilievo], findings_count: 1, ...campi }) });
      await rilevaTesto();
      await proteggiTesto();
      screen.getByText(riga);
    }
  });

  it("marks a failed final check as an error", async () => {
    avvia({ scan_leak: fallisce("controllo interrotto") });
    await rilevaTesto();
    fireEvent.click(proteggi());
    await waitFor(() => expect(ws().stato.controllo.statoControllo).toBe("errore"));
    expect(ws().stato.controllo.leakScanResult).toBeNull();
    expect(errori).toHaveBeenCalledWith("Errore nel controllo finale:", "controllo interrotto");
  });
});

const SCANSIONE: LoadDocumentResponse = {
  text: "Testo riconosciuto di Mario Rossi.",
  file_name: "scansione.pdf",
  format: "pdf",
  pages: 1,
  percorso: "/tmp/scansione.pdf",
  da_ocr: true,
  pages_estimated: true,
  copertura: { esito: "parziale", lacune: [{ tipo: "pagina_solo_immagine", dove: "pagina 2", motivo: "solo immagine" }] },
  avvisi: [{ tipo: "contenuto_nascosto", dove: "pagina 1", messaggio: "Il file contiene testo nascosto." }],
};

describe("bringing in a file", () => {
  it("loads a dropped scan and waits for both confirmations, one at a time", async () => {
    avvia({ load_document: () => SCANSIONE });
    trascina({ type: "enter" });
    expect(classi(".area-caricamento")).toContain("trascinamento-attivo");
    trascina({ type: "drop", paths: ["/tmp/scansione.pdf", "/tmp/altro.txt"] });
    expect(classi(".area-caricamento")).not.toContain("trascinamento-attivo");
    await waitFor(() => expect(editor().value).toBe(SCANSIONE.text));
    // The first is loaded at once; the others wait for the queue.
    expect(ponte.argomenti("load_document")[0]).toEqual({ path: "/tmp/scansione.pdf" });
    expect(ws().stato.documento.loadedDocument).toBe(SCANSIONE);
    screen.getByText("scansione.pdf — 1 pagina (stimate)");
    screen.getByText("Di questo documento non è stato letto tutto.");
    screen.getByText("Il file contiene testo nascosto.");
    const ocr = screen.getByText("Questo documento è una scansione: il testo è stato riconosciuto automaticamente.");
    fireEvent.click(pulsante("Ho capito cosa manca e procedo"));
    // Nothing is protected yet: the acknowledgement opens no exit, and the scan waits for a
    // protected text to be re-read.
    const fatto = screen.getByText("Parti non lette: 1. Presa d'atto fatta.");
    const disclosure = fatto.closest("details") as HTMLDetailsElement;
    expect(disclosure.open).toBe(false);
    expect(disclosure.className).toBe("avviso-scansione fatto");
    expect((ocr.closest("section") as HTMLElement).className).toBe("avviso-scansione");
    screen.getByText("Quando avrai protetto il testo, rileggilo e conferma di averlo revisionato.");
    expect(document.body.textContent).not.toContain("qui sopra");
    expect(screen.queryByRole("button", { name: "Ho verificato e revisionato il documento" })).toBeNull();
  });

  it("shows one state of the exits at each confirmation of a protected scan", async () => {
    avvia({ load_document: () => ({ ...SCANSIONE, copertura: { esito: "completa", lacune: [] }, avvisi: [] }) });
    trascina({ type: "drop", paths: ["/tmp/scansione.pdf"] });
    await waitFor(() => expect(editor().value).toBe(SCANSIONE.text));
    fireEvent.click(rileva());
    await waitFor(() => expect(ws().stato.analisi.lastDetectedText).toBe(SCANSIONE.text));
    await proteggiTesto();
    const SCAN = "Copia ed esportazione restano impedite finché non confermi di aver riletto il documento. La modifica resta libera.";
    const RILETTURA =
      "Il testo protetto va riletto prima di uscire: copia, esportazione e chat restano impedite finché non confermi di averlo riletto.";
    type Passo = { conferma: string | null; motivi: { testo: string; pulsante: string }[]; sbloccato: boolean; visti: string[] };
    const passi: Passo[] = [
      {
        conferma: null,
        motivi: [
          { testo: SCAN, pulsante: "Ho verificato e revisionato il documento" },
          { testo: RILETTURA, pulsante: "Ho riletto il testo protetto: nessun dato personale è rimasto in chiaro" },
        ],
        sbloccato: false,
        visti: ["Rileggi il testo protetto qui sopra. Puoi modificarlo liberamente — quello che è rimasto scoperto correggilo adesso."],
      },
      {
        conferma: "Ho verificato e revisionato il documento",
        motivi: [{ testo: RILETTURA, pulsante: "Ho riletto il testo protetto: nessun dato personale è rimasto in chiaro" }],
        sbloccato: false,
        visti: ["Revisione della scansione confermata."],
      },
      {
        conferma: "Ho riletto il testo protetto: nessun dato personale è rimasto in chiaro",
        motivi: [],
        sbloccato: true,
        visti: [
          "Documento revisionato da te. Copia ed esportazione sono sbloccate.",
          "Rilettura confermata da te. Copia ed esportazione sono sbloccate.",
        ],
      },
    ];
    for (const passo of passi) {
      if (passo.conferma !== null) fireEvent.click(pulsante(passo.conferma));
      await waitFor(() => expect(pulsante("Copia testo protetto").disabled).toBe(!passo.sbloccato));
      const banner = document.querySelector(".gate-banner");
      const righe = [...(banner?.querySelectorAll("li") ?? [])].map((li) => ({
        testo: li.querySelector("p")?.textContent,
        pulsante: li.querySelector("button")?.textContent,
      }));
      expect(righe).toEqual(passo.motivi);
      for (const testo of passo.visti) screen.getByText(testo);
      // Each reason is said once in the tab, and "unlocked" only once the exits are open.
      const pagina = document.getElementById("pannello-testo")?.textContent ?? "";
      for (const m of passo.motivi) expect(pagina.split(m.testo).length).toBe(2);
      expect(pagina.includes("sbloccate")).toBe(passo.sbloccato);
    }
  });

  it("shows the back end's text for a failed load and keeps the work", async () => {
    avvia({ load_document: fallisce("Formato del file non supportato: .xyz") });
    await rilevaTesto();
    trascina({ type: "drop", paths: ["/tmp/file.xyz"] });
    const riga = "«file.xyz» non si è aperto. Formato del file non supportato: .xyz";
    expect((await screen.findByText(riga)).className).toBe("messaggio-errore");
    const { documento, analisi } = ws().stato;
    expect(documento.loadedDocument).toBeNull();
    expect([documento.ocrConfirmationPending, documento.gapsAcknowledgementPending]).toEqual([false, false]);
    expect(documento.originalText).toBe(TESTO);
    expect(analisi.entities).toEqual([entita("email_0")]);
    expect(errori).toHaveBeenCalledWith("Errore nel caricamento del documento:", "Formato del file non supportato: .xyz");
  });

  it("keeps the scan in the editor, its name and its confirmation after another file fails to open", async () => {
    avvia({
      load_document: (a: Record<string, unknown>) => {
        if (a.path === "/tmp/caso.png") throw new Error("Questo file non si lascia leggere.");
        return { ...SCANSIONE, copertura: { esito: "completa", lacune: [] }, avvisi: [] };
      },
    });
    trascina({ type: "drop", paths: ["/tmp/scansione.pdf"] });
    await screen.findByText("scansione.pdf — 1 pagina (stimate)");
    trascina({ type: "drop", paths: ["/tmp/caso.png"] });
    await screen.findByText("«caso.png» non si è aperto. Questo file non si lascia leggere.");
    screen.getByText("scansione.pdf — 1 pagina (stimate)");
    expect(ws().stato.documento.ocrConfirmationPending).toBe(true);
    expect(editor().value).toBe(SCANSIONE.text);
  });

  it.each([
    ["a click", (area: HTMLElement) => fireEvent.click(area)],
    ["Enter", (area: HTMLElement) => fireEvent.keyDown(area, { key: "Enter" })],
    ["Space", (area: HTMLElement) => fireEvent.keyDown(area, { key: " " })],
  ])("opens the dialog on %s and loads the first file picked", async (_nome, apri) => {
    avvia({ load_document: () => ({ ...SCANSIONE, da_ocr: false }) }, { dialogOpen: () => ["/tmp/a.pdf", "/tmp/b.pdf"] });
    apri(screen.getByRole("button", { name: /Trascina qui il file/ }));
    await waitFor(() => expect(ponte.argomenti("load_document")[0]).toEqual({ path: "/tmp/a.pdf" }));
    const [dialogo] = ponte.argomenti("dialogOpen");
    expect(dialogo).toMatchObject({ multiple: true, directory: false });
    expect(dialogo.filters).toEqual([
      {
        name: "Documenti, messaggi e fogli di calcolo",
        extensions: expect.arrayContaining(["txt", "docx", "pdf", "eml", "xlsb", "tiff", "webp"]),
      },
    ]);
    expect((dialogo.filters as { extensions: string[] }[])[0].extensions).toHaveLength(19);
    await waitFor(() => expect(ws().stato.coda.voci.map((v) => v.percorso)).toEqual(["/tmp/a.pdf", "/tmp/b.pdf"]));
    await waitFor(() => expect(ws().stato.coda.voci[0].stato).toBe("aperto"));
  });

  it("does nothing when the dialog is cancelled", async () => {
    avvia({}, { dialogOpen: () => null });
    fireEvent.click(screen.getByRole("button", { name: /Trascina qui il file/ }));
    await waitFor(() => expect(ponte.argomenti("dialogOpen")).toHaveLength(1));
    expect(ponte.argomenti("load_document")).toEqual([]);
  });
});

describe("freshness", () => {
  it.each([
    ["answers false", () => false],
    ["fails", fallisce("argomenti illeggibili")],
  ])("sends the coverage unchanged and shows the stale banner when the check %s", async (_nome, verifica) => {
    avvia({ check_scan_freshness: verifica });
    await rilevaTesto();
    expect(screen.getByTitle("Sanità").textContent).toBe("Analizzato con 1 dizionari di settore");
    await scrivi(`${TESTO} Poi.`);
    const banner = (await screen.findByText("Scansione non aggiornata")).closest(".banner-copertura") as HTMLElement;
    expect(banner.getAttribute("role")).toBe("alert");
    pulsante("Ripeti la scansione");
    expect(ponte.argomenti("check_scan_freshness")).toEqual([{ text: `${TESTO} Poi.`, coverage: COPERTURA }]);
    expect((ponte.argomenti("check_scan_freshness")[0].coverage as CoperturaScansione).impronta_testo).toBe(
      "18446744073709551615",
    );
  });

  it("sends no check before a detection", async () => {
    avvia();
    await scrivi("Testo nuovo.");
    expect(ponte.argomenti("check_scan_freshness")).toEqual([]);
  });
});

describe("start-up", () => {
  it("reads the dictionary names and the vocabulary once", async () => {
    avvia();
    await waitFor(() => expect(ws().stato.elenchi.vocabulary).toEqual(["Acme"]));
    expect(ws().stato.elenchi.dictionaryNames).toEqual({ sanita: "Sanità" });
    expect(ponte.argomenti("list_dictionaries")).toHaveLength(1);
    expect(ponte.argomenti("list_vocabulary")).toHaveLength(1);
  });

  it("writes only its console line when the vocabulary cannot be read", async () => {
    avvia({ list_vocabulary: fallisce("Chiave locale non disponibile.") });
    await waitFor(() =>
      expect(errori).toHaveBeenCalledWith("Errore nel caricamento del vocabolario:", "Chiave locale non disponibile."),
    );
    expect(ws().stato.elenchi.vocabulary).toEqual([]);
    expect(ws().stato.messaggi.errorMessage).toBeNull();
  });
});

describe("the name-recogniser badge", () => {
  it.each([
    [{ ran: true, error: null, model: "xx_ent_wiki_sm", license: "MIT" }, "Riconoscimento dei nomi attivo — modello xx_ent_wiki_sm (MIT)"],
    [{ ran: true, error: null, model: null, license: null }, "Riconoscimento dei nomi attivo — modello sconosciuto (licenza non dichiarata)"],
    [{ ran: false, error: "Il processo non parte", model: null, license: null }, "Il processo non parte"],
    [{ ran: false, error: null, model: null, license: null }, "Riconoscimento dei nomi non disponibile"],
  ])("%j → %s", (ner, atteso) => {
    expect(descrizioneNer(ner)).toBe(atteso);
  });
});
