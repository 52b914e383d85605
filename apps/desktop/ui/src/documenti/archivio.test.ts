import { afterEach, describe, expect, it, vi } from "vitest";

import { en } from "../i18n/en";
import { it as itCat, type Catalogo } from "../i18n/it";
import { documentoSalvato, riassunto } from "../prova/dati";
import { reviewPending } from "../workspace/derivati";
import { statoCon } from "../prova/cambi";
import {
  cambia,
  riduttore,
  type CambioWorkspace,
  type DetectedEntity,
  type LeakScanSummary,
  type StatoWorkspace,
} from "../workspace/stato";
import { motivoCancello } from "../workspace/uscite/cancello";
import { archivioIniziale, creaArchivio, type StatoArchivio } from "./archivio";
import { ponteFinto, scollega } from "./ponteFintoDocumenti";
import type { StoredDocument } from "./tipiDocumenti";

afterEach(() => {
  scollega();
  vi.restoreAllMocks();
});

const ADESSO = new Date("2025-03-05T09:07:44.123Z");

const COPERTURA = {
  dizionari_usati: [],
  dizionari_mancanti: [],
  ner_attivo: true,
  ner_modello: "prova",
  voci_vocabolario: 0,
  impronta_testo: "18446744073709551615",
};

const SOMMARIO: LeakScanSummary = riassunto();

const ENTITA: DetectedEntity = {
  id: "e1",
  category: "Email",
  original_value: "a@b.it",
  start: 11,
  end: 17,
  source: "DeterministicRule",
  confidence: "High",
  deterministically_validated: false,
  review_status: "Confirmed",
  placeholder: null,
};

const SALVATO = documentoSalvato({
  testo_originale: "Scrivere a a@b.it",
  testo_protetto: "Scrivere a [EMAIL_1]",
  entita_json: JSON.stringify([ENTITA]),
  mapping_json: '{"session_id":"s-salvata","mapping_cifrato":"m-salvato"}',
  esito_leak_json: JSON.stringify({ leak: SOMMARIO, coverage: COPERTURA }),
});

// The handlers on the workspace's own reducer, as the list runs them.
function banco(iniziale: CambioWorkspace = {}, catalogo: Catalogo = itCat) {
  let stato: StatoWorkspace = statoCon(iniziale);
  let archivio: StatoArchivio = archivioIniziale;
  const freschezza = vi.fn();
  let orologio = ADESSO;
  const azioni = creaArchivio({
    invia: (azione) => {
      stato = riduttore(stato, azione);
    },
    stato: () => stato,
    t: () => catalogo,
    archivio: () => archivio,
    cambiaArchivio: (cambia) => {
      archivio = cambia(archivio);
    },
    // The workspace's reopening as it runs it: its reducer's action, then the freshness check.
    riapri: (documento) => {
      stato = riduttore(stato, { tipo: "documentoRiaperto", documento });
      if (documento.coverage !== null) freschezza(documento.originalText, documento.coverage);
    },
    adesso: () => orologio,
  });
  return {
    azioni,
    freschezza,
    stato: () => stato,
    archivio: () => archivio,
    imposta: (cambio: CambioWorkspace) => {
      stato = cambia(stato, cambio);
    },
    invia: (azione: Parameters<typeof riduttore>[1]) => {
      stato = riduttore(stato, azione);
    },
    orologio: (quando: Date) => {
      orologio = quando;
    },
  };
}

const ALTRA = {
  text: "Un'altra lettera",
  file_name: "altra.txt",
  format: "txt",
  pages: 1,
  percorso: "/tmp/altra.txt",
  da_ocr: false,
  pages_estimated: false,
};

const DISPONIBILE = { available: true, key_source: "file-locale", error: null };

function ponte(altro: Record<string, unknown> = {}) {
  return ponteFinto({
    storage_status: DISPONIBILE,
    list_documents: [],
    save_document: null,
    open_stored_document: SALVATO,
    rename_stored_document: null,
    delete_stored_document: null,
    dialogConfirm: true,
    ...altro,
  });
}

function salvati(p: ReturnType<typeof ponte>): StoredDocument[] {
  return p.di("save_document").map((c) => c.args.doc as StoredDocument);
}

describe("start-up", () => {
  it("reads the status and then the list when storage is available", async () => {
    const p = ponte({ list_documents: [SALVATO] });
    const b = banco();
    await b.azioni.avvia();
    expect(p.chiamate.map((c) => c.cmd)).toEqual(["storage_status", "list_documents", "storage_status"]);
    expect(b.archivio().documenti).toEqual([SALVATO]);
  });

  it.each([
    ["its warning", { available: true, key_source: "file-locale", error: null, warning: "Un documento salvato non si legge" }, 1],
    ["storage closed by a damaged file", { available: false, key_source: "file-locale", error: "Errore nel database", warning: null }, 0],
  ])("takes the status again after the first listing: %s", async (_caso, dopo, salvataggi) => {
    const risposte = [DISPONIBILE, dopo];
    const p = ponte({ storage_status: () => risposte.shift(), list_documents: [SALVATO] });
    const b = banco({ documento: { originalText: "testo" } });
    await b.azioni.avvia();
    expect(b.archivio().status).toEqual(dopo);
    expect(b.archivio().documenti).toEqual([SALVATO]);
    await b.azioni.salva();
    expect(p.di("save_document")).toHaveLength(salvataggi);
  });

  it("keeps the first status when taking it again fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const risposte: Array<() => unknown> = [() => DISPONIBILE, () => { throw new Error("giù"); }];
    ponte({ storage_status: () => risposte.shift()!(), list_documents: [SALVATO] });
    const b = banco();
    await b.azioni.avvia();
    expect(b.archivio().status).toEqual(DISPONIBILE);
    expect(b.archivio().documenti).toEqual([SALVATO]);
  });

  it.each([
    ["storage reported unavailable", { storage_status: { available: false, key_source: "keychain", error: "no" } }, "keychain"],
    ["a failing status", { storage_status: () => { throw new Error("giù"); } }, "nessuna"],
  ])("with %s reads no list", async (_caso, risposte, fonte) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const p = ponte(risposte);
    const b = banco();
    await b.azioni.avvia();
    expect(p.di("list_documents")).toEqual([]);
    expect(b.archivio().status?.available).toBe(false);
    expect(b.archivio().status?.key_source).toBe(fonte);
  });

  it("keeps the failure's text as the error of a failing status", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    ponte({ storage_status: () => { throw new Error("giù"); } });
    const b = banco();
    await b.azioni.avvia();
    expect(b.archivio().status).toEqual({ available: false, key_source: "nessuna", error: "giù" });
  });
});

describe("saving", () => {
  it("writes a typed text as a new document and refreshes the list", async () => {
    const p = ponte();
    const b = banco({ documento: { originalText: "Scrivere a a@b.it" }, salvataggio: { hasUnsavedChanges: true } });
    await b.azioni.avvia();
    await b.azioni.salva();
    const [doc] = salvati(p);
    expect(doc).toMatchObject({
      nome: "Nuovo documento",
      num_pagine: 1,
      pagine_stimate: true,
      lingua_analisi: "it",
      risposta_ai: null,
      testo_ripristinato: null,
      creato_il: "2025-03-05T09:07:44.123Z",
      modificato_il: "2025-03-05T09:07:44.123Z",
    });
    expect(doc.id).toMatch(/^[0-9a-f-]{32,36}$/);
    expect(b.stato().salvataggio).toEqual({ documentoSalvatoId: doc.id, hasUnsavedChanges: false });
    expect(p.chiamate.map((c) => c.cmd).slice(-2)).toEqual(["save_document", "list_documents"]);
    expect(b.archivio().salvataggio).toBe(false);
  });

  it("names a new document in the interface's language", async () => {
    const p = ponte();
    const b = banco({ documento: { originalText: "testo" } }, en);
    await b.azioni.avvia();
    await b.azioni.salva();
    expect(salvati(p)[0].nome).toBe("New document");
  });

  it("saving twice keeps the id and the creation time", async () => {
    const p = ponte();
    const b = banco({ documento: { originalText: "testo" } });
    await b.azioni.avvia();
    await b.azioni.salva();
    b.orologio(new Date("2025-03-06T10:00:00.000Z"));
    await b.azioni.salva();
    const [primo, secondo] = salvati(p);
    expect([secondo.id, secondo.creato_il, secondo.modificato_il]).toEqual([
      primo.id,
      "2025-03-05T09:07:44.123Z",
      "2025-03-06T10:00:00.000Z",
    ]);
  });

  it.each([
    ["a blank text", { documento: { originalText: " \n\t" } }, DISPONIBILE],
    ["storage unavailable", { documento: { originalText: "testo" } }, { available: false, key_source: "file-locale", error: "x" }],
  ])("with %s makes no call and shows nothing", async (_caso, campi, status) => {
    const p = ponte({ storage_status: status });
    const b = banco(campi);
    await b.azioni.avvia();
    await b.azioni.salva();
    expect(p.di("save_document")).toEqual([]);
    expect(b.stato().messaggi.errorMessage).toBeNull();
  });

  it("a failing save shows the catalogue's text and keeps the unsaved flag and the open id", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    ponte({ save_document: () => { throw new Error("Archivio locale non disponibile."); } });
    const b = banco({
      documento: { originalText: "testo" },
      salvataggio: { hasUnsavedChanges: true, documentoSalvatoId: null },
    });
    await b.azioni.avvia();
    await b.azioni.salva();
    expect(b.stato()).toMatchObject({
      messaggi: { errorMessage: "Errore durante il salvataggio del documento." },
      salvataggio: { hasUnsavedChanges: true, documentoSalvatoId: null },
    });
    expect(b.archivio().salvataggio).toBe(false);
  });

  it("a new file after a save makes the next save a new document", async () => {
    const p = ponte();
    const b = banco({ documento: { originalText: "testo" } });
    await b.azioni.avvia();
    await b.azioni.salva();
    b.invia({ tipo: "caricamentoRiuscito", percorso: "/tmp/altra.txt", documento: { ...ALTRA } });
    await b.azioni.salva();
    const [primo, secondo] = salvati(p);
    expect(secondo.id).not.toBe(primo.id);
    expect([secondo.nome, secondo.creato_il]).toEqual(["altra.txt", "2025-03-05T09:07:44.123Z"]);
  });
});

describe("opening a stored document", () => {
  const SCANSIONATO: CambioWorkspace = {
    documento: {
      originalText: "testo scansionato",
      loadedDocument: {
        text: "testo scansionato",
        file_name: "scansione.pdf",
        format: "pdf",
        pages: 3,
        percorso: "/tmp/scansione.pdf",
        da_ocr: true,
        pages_estimated: false,
        copertura: { esito: "parziale", lacune: [{ tipo: "pagina_solo_immagine", dove: "pagina 2", motivo: "x" }] },
      },
      ocrConfirmationPending: true,
      gapsAcknowledgementPending: true,
    },
    salvataggio: { hasUnsavedChanges: true },
    messaggi: { errorMessage: "vecchio errore" },
  };

  it("takes the stored fields, leaves the check not run and checks the stored coverage", async () => {
    ponte({ open_stored_document: { ...SALVATO, esito_leak_json: JSON.stringify({ leak: { ...SOMMARIO, risk: "Basso" }, coverage: COPERTURA }) } });
    const b = banco(SCANSIONATO);
    await b.azioni.apri("d1");
    const s = b.stato();
    expect(s).toMatchObject({
      salvataggio: { documentoSalvatoId: "d1", hasUnsavedChanges: false },
      documento: {
        originalText: "Scrivere a a@b.it",
        loadedDocument: null,
        ocrConfirmationPending: false,
        gapsAcknowledgementPending: false,
      },
      protezione: { protectedText: "Scrivere a [EMAIL_1]", sessionId: "s-salvata", mappingCifrato: "m-salvato" },
      analisi: { entities: [ENTITA], coverage: COPERTURA, lastDetectedText: null },
      controllo: { leakScanResult: SOMMARIO, statoControllo: "non-eseguito" },
      messaggi: { errorMessage: null },
    });
    const motivo = motivoCancello(
      {
        statoControllo: s.controllo.statoControllo,
        isScanStale: s.analisi.isScanStale,
        ocrConfirmationPending: s.documento.ocrConfirmationPending,
        gapsAcknowledgementPending: s.documento.gapsAcknowledgementPending,
        reviewPending: reviewPending({ ...s.controllo, protectedText: s.protezione.protectedText }),
      },
      itCat,
    );
    expect(motivo).toBe("Il controllo finale non è ancora stato eseguito su questo testo.");
    expect(b.freschezza).toHaveBeenCalledWith("Scrivere a a@b.it", COPERTURA);
    expect(s.protezione.createdSessions).toEqual([]);
  });

  it("without a stored coverage runs no freshness check", async () => {
    ponte({ open_stored_document: { ...SALVATO, esito_leak_json: JSON.stringify(SOMMARIO) } });
    const b = banco();
    await b.azioni.apri("d1");
    expect(b.stato().controllo.leakScanResult).toEqual(SOMMARIO);
    expect(b.freschezza).not.toHaveBeenCalled();
  });

  it.each([
    ["a mapping that does not parse", { open_stored_document: { ...SALVATO, mapping_json: "{" } }],
    ["findings that do not parse", { open_stored_document: { ...SALVATO, entita_json: "[{" } }],
    ["a failing command", { open_stored_document: () => { throw new Error("Documento non trovato"); } }],
  ])("with %s changes nothing but the error line", async (_caso, risposte) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    ponte(risposte);
    const prima: CambioWorkspace = {
      documento: { originalText: "lavoro mio" },
      protezione: { protectedText: "lavoro [NOME_1]", sessionId: "s-mia", mappingCifrato: "m-mio" },
      salvataggio: { documentoSalvatoId: "d0" },
    };
    const b = banco(prima);
    await b.azioni.apri("d1");
    const errore = { messaggi: { errorMessage: "Errore durante l'apertura del documento salvato." } };
    expect(b.stato()).toEqual(statoCon(prima, errore));
  });

  it("after a failed open the next save writes the previous work with its mapping", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const p = ponte({ open_stored_document: { ...SALVATO, mapping_json: "{" } });
    const b = banco({
      documento: { originalText: "lavoro mio" },
      protezione: { protectedText: "lavoro [NOME_1]", sessionId: "s-mia", mappingCifrato: "m-mio" },
    });
    await b.azioni.avvia();
    await b.azioni.apri("d1");
    await b.azioni.salva();
    const [doc] = salvati(p);
    expect(doc.id).not.toBe("d1");
    expect(doc.mapping_json).toBe('{"session_id":"s-mia","mapping_cifrato":"m-mio"}');
    expect(doc.testo_originale).toBe("lavoro mio");
  });

  it("then saving replaces the stored document, keeping its creation time and name", async () => {
    const p = ponte({ list_documents: [SALVATO] });
    const b = banco();
    await b.azioni.avvia();
    await b.azioni.apri("d1");
    await b.azioni.salva();
    expect(salvati(p)[0]).toMatchObject({
      id: "d1",
      nome: "lettera.txt",
      creato_il: "2024-01-01T00:00:00.000Z",
      mapping_json: SALVATO.mapping_json,
      esito_leak_json: SALVATO.esito_leak_json,
      entita_json: SALVATO.entita_json,
    });
  });
});

describe("renaming and deleting", () => {
  it("renames with the trimmed name and refreshes the list", async () => {
    const p = ponte();
    const b = banco();
    await b.azioni.rinomina("d1", " Verbale ");
    await b.azioni.rinomina("d1", "   ");
    expect(p.chiamate.map((c) => [c.cmd, c.args])).toEqual([
      ["rename_stored_document", { id: "d1", name: "Verbale" }],
      ["list_documents", {}],
    ]);
  });

  it.each([
    ["rename", (b: ReturnType<typeof banco>) => b.azioni.rinomina("d1", "x"), { rename_stored_document: () => { throw new Error("no"); } }],
    ["delete", (b: ReturnType<typeof banco>) => b.azioni.elimina("d1"), { delete_stored_document: () => { throw new Error("no"); } }],
  ])("a failing %s shows the save error and keeps the list", async (_caso, azione, risposte) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const p = ponte({ ...risposte, list_documents: [SALVATO] });
    const b = banco();
    await b.azioni.avvia();
    await azione(b);
    expect(b.stato().messaggi.errorMessage).toBe("Errore durante il salvataggio del documento.");
    expect(b.archivio().documenti).toEqual([SALVATO]);
    expect(p.di("list_documents")).toHaveLength(1);
  });

  it("asks before deleting, and a refusal deletes nothing", async () => {
    const p = ponte({ dialogConfirm: false });
    const b = banco();
    await b.azioni.elimina("d1");
    expect(p.chiamate).toEqual([
      {
        canale: "servizi",
        cmd: "dialogConfirm",
        args: { title: "Eliminare definitivamente questo documento? L'operazione non è annullabile.", message: "" },
      },
    ]);
  });

  it("deleting the open document, then saving, makes a new document with a new creation time", async () => {
    const p = ponte({ list_documents: [SALVATO] });
    const b = banco();
    await b.azioni.avvia();
    await b.azioni.apri("d1");
    await b.azioni.elimina("d1");
    expect(b.stato().salvataggio.documentoSalvatoId).toBeNull();
    expect(b.stato().documento.originalText).toBe("Scrivere a a@b.it");
    await b.azioni.salva();
    const [doc] = salvati(p);
    expect(doc.id).not.toBe("d1");
    expect(doc.creato_il).toBe("2025-03-05T09:07:44.123Z");
    expect(p.di("delete_stored_document")[0].args).toEqual({ id: "d1" });
  });

  it("deleting another document keeps the open one", async () => {
    ponte({ list_documents: [SALVATO] });
    const b = banco();
    await b.azioni.avvia();
    await b.azioni.apri("d1");
    await b.azioni.elimina("d2");
    expect(b.stato().salvataggio.documentoSalvatoId).toBe("d1");
  });
});
