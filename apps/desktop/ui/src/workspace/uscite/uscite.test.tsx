import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

import { ambienteDiProva } from "../../prova/ambiente";
import { I18nProvider } from "../../i18n/I18nProvider";
import { documento, entita, ponteFinto, PROTETTO_APERTO, rendiWorkspace } from "./prova";
import { RigaAzioni } from "./RigaAzioni";

ambienteDiProva();

const esporta = () => screen.getByRole("button", { name: /Esporta/ });

async function scegliEsportazione(voce: string | RegExp) {
  fireEvent.click(esporta());
  fireEvent.click(await screen.findByRole("menuitem", { name: voce }));
}

describe("copy", () => {
  it("writes the protected text to the clipboard while the gate is open", async () => {
    const ponte = ponteFinto({ clipboardWriteText: () => null });
    rendiWorkspace(PROTETTO_APERTO, { messaggi: { errorMessage: "vecchio" } });
    fireEvent.click(screen.getByRole("button", { name: "Copia testo protetto" }));
    await waitFor(() => expect(ponte.di("clipboardWriteText")).toEqual([{ text: "[PERSONA_1]" }]));
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
  });

  it("shows a failure of the clipboard with its own text", async () => {
    ponteFinto({
      clipboardWriteText: () => {
        throw new Error("nessun display");
      },
    });
    rendiWorkspace(PROTETTO_APERTO);
    fireEvent.click(screen.getByRole("button", { name: "Copia testo protetto" }));
    expect(await screen.findByText("Errore durante la copia del testo protetto.")).toBeTruthy();
    expect(console.error).toHaveBeenCalledWith("Errore nella copia:", "nessun display");
  });

  it("closes copy and export while the gate is closed, and says why", () => {
    ponteFinto();
    rendiWorkspace(PROTETTO_APERTO, { controllo: { statoControllo: "in-corso" } });
    expect(screen.getByRole("button", { name: "Copia testo protetto" })).toHaveProperty("disabled", true);
    expect(esporta()).toHaveProperty("disabled", true);
    const banner = screen.getByText("Perché non puoi copiare né esportare").closest(".gate-banner")!;
    expect(banner.getAttribute("role")).toBe("status");
    expect(banner.textContent).toContain("Controllo finale in corso.");
  });

  it("shows no banner while the gate is open", () => {
    ponteFinto();
    rendiWorkspace(PROTETTO_APERTO);
    expect(document.querySelector(".gate-banner")).toBeNull();
  });
});

describe("export", () => {
  type Caso = {
    nome: string;
    file: string | null;
    voce: string | RegExp;
    percorso: string;
    filtro: string;
    titolo: string;
    formato: string;
  };
  const casi: Caso[] = [
    {
      nome: "a PDF of a Word file",
      file: "contratto.docx",
      voce: "PDF",
      percorso: "contratto-protetto.pdf",
      filtro: "PDF",
      titolo: "contratto — Documento protetto",
      formato: "pdf",
    },
    {
      nome: "the text of a CSV file",
      file: "dati.CSV",
      voce: "CSV (com'è, senza impaginazione)",
      percorso: "dati-protetto.csv",
      filtro: "CSV",
      titolo: "dati — Documento protetto",
      formato: "testo",
    },
    {
      nome: "typed text",
      file: null,
      voce: "TXT (com'è, senza impaginazione)",
      percorso: "Nuovo documento-protetto.txt",
      filtro: "TXT",
      titolo: "Nuovo documento — Documento protetto",
      formato: "testo",
    },
  ];
  for (const c of casi) {
    it(`proposes the name and sends the format: ${c.nome}`, async () => {
      const ponte = ponteFinto({ dialogSave: () => "/uscita/scelto", export_document: () => null });
      rendiWorkspace(PROTETTO_APERTO, { documento: { loadedDocument: c.file ? documento(c.file) : null } });
      await scegliEsportazione(c.voce);
      expect(await screen.findByText("Documento esportato")).toBeTruthy();
      expect(ponte.di("dialogSave")).toEqual([
        { defaultPath: c.percorso, filters: [{ name: c.filtro, extensions: [c.percorso.split(".").pop()] }] },
      ]);
      expect(ponte.di("export_document")).toEqual([
        { text: "[PERSONA_1]", title: c.titolo, format: c.formato, path: "/uscita/scelto" },
      ]);
      expect(screen.queryByRole("menu")).toBeNull();
    });
  }

  it.each([
    ["a press of a button", () => fireEvent.pointerDown(screen.getByRole("button", { name: "Copia testo protetto" }))],
    ["a key", () => fireEvent.keyDown(document.body, { key: "a" })],
  ])("takes its notice away at the next action: %s", async (_nome, azione) => {
    ponteFinto({ dialogSave: () => "/uscita/scelto", export_document: () => null });
    rendiWorkspace(PROTETTO_APERTO);
    await scegliEsportazione("PDF");
    expect(await screen.findByText("Documento esportato")).toBeTruthy();
    azione();
    await waitFor(() => expect(screen.queryByText("Documento esportato")).toBeNull());
  });

  it("opens its menu as an expanded pop-up", () => {
    ponteFinto();
    rendiWorkspace(PROTETTO_APERTO);
    expect(esporta().getAttribute("aria-haspopup")).toBe("menu");
    expect(esporta().getAttribute("aria-expanded")).toBe("false");
    fireEvent.click(esporta());
    expect(esporta().getAttribute("aria-expanded")).toBe("true");
    expect(screen.getAllByRole("menuitem").map((m) => m.textContent)).toEqual([
      "TXT (com'è, senza impaginazione)",
      "Word (DOCX)",
      "PDF",
    ]);
  });

  it("does nothing when the dialog is cancelled", async () => {
    const ponte = ponteFinto({ dialogSave: () => null });
    rendiWorkspace(PROTETTO_APERTO);
    await scegliEsportazione("PDF");
    await waitFor(() => expect(ponte.di("dialogSave")).toHaveLength(1));
    expect(ponte.di("export_document")).toEqual([]);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(document.querySelector(".export-notice")).toBeNull();
  });

  it("shows its own text for a refusal and keeps the back end's for the console", async () => {
    const rifiuto = "Esportazione impedita: il testo protetto va riletto prima di uscire.";
    ponteFinto({
      dialogSave: () => "/uscita/a.pdf",
      export_document: () => {
        throw new Error(rifiuto);
      },
    });
    rendiWorkspace(PROTETTO_APERTO);
    await scegliEsportazione("PDF");
    expect((await screen.findByRole("alert")).textContent).toBe("Errore durante l'esportazione del documento.");
    expect(console.error).toHaveBeenCalledWith("Errore durante l'esportazione:", rifiuto);
  });

  it("keeps the notice 4,000 ms; a newer notice replaces it and keeps its own time", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    ponteFinto({
      dialogSave: (a) => `/uscita/${String(a.defaultPath)}`,
      export_document: () => null,
      crea_attestazione: () => "/uscita/contratto-attestazione.json",
    });
    rendiWorkspace(PROTETTO_APERTO, {
      documento: { loadedDocument: documento("contratto.docx") },
      analisi: { entities: [entita("e1", "Email")] },
    });
    await scegliEsportazione("PDF");
    expect(await screen.findByText("Documento esportato")).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(3000));
    fireEvent.click(screen.getByRole("button", { name: /Attestazione/ }));
    fireEvent.click(screen.getByRole("menuitem", { name: "PDF" }));
    const fatta = "Attestazione salvata, insieme al file dati per verificarla.";
    expect(await screen.findByText(fatta)).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(1500));
    expect(screen.getByText(fatta)).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(3600));
    expect(screen.queryByText(fatta)).toBeNull();
  });
});

describe("attestation", () => {
  it("needs a file", async () => {
    const ponte = ponteFinto();
    rendiWorkspace(PROTETTO_APERTO, { analisi: { entities: [entita("e1", "Email")] } });
    fireEvent.click(screen.getByRole("button", { name: /Attestazione/ }));
    fireEvent.click(screen.getByRole("menuitem", { name: "PDF" }));
    expect((await screen.findByRole("alert")).textContent).toBe(
      "L'attestazione si riferisce a un file: aprine uno prima di produrla.",
    );
    expect(ponte.di("dialogSave")).toEqual([]);
  });

  it("is disabled only while there are no findings, gate or not", () => {
    ponteFinto();
    rendiWorkspace(PROTETTO_APERTO, { controllo: { statoControllo: "bloccato" }, analisi: { entities: [] } });
    expect(screen.getByRole("button", { name: /Attestazione/ })).toHaveProperty("disabled", true);
    cleanup();
    rendiWorkspace(PROTETTO_APERTO, {
      controllo: { statoControllo: "bloccato" },
      analisi: { entities: [entita("e1", "Email")] },
    });
    expect(screen.getByRole("button", { name: /Attestazione/ })).toHaveProperty("disabled", false);
  });

  it("attests an OCR document whose confirmation is pending as not reviewed, with every finding", async () => {
    const ponte = ponteFinto({ dialogSave: () => "/uscita/att.pdf", crea_attestazione: () => "/uscita/att.json" });
    const tutte = [entita("e1", "CodiceFiscale", { deterministically_validated: true }), entita("e2", "Email", { review_status: "Rejected" })];
    rendiWorkspace(PROTETTO_APERTO, {
      documento: { loadedDocument: documento("contratto.docx", { da_ocr: true }), ocrConfirmationPending: true },
      analisi: { entities: tutte },
    });
    fireEvent.click(screen.getByRole("button", { name: /Attestazione/ }));
    fireEvent.click(screen.getByRole("menuitem", { name: "PDF" }));
    expect(await screen.findByText("Attestazione salvata, insieme al file dati per verificarla.")).toBeTruthy();
    expect(ponte.di("dialogSave")).toEqual([
      { defaultPath: "contratto-attestazione.pdf", filters: [{ name: "PDF", extensions: ["pdf"] }] },
    ]);
    expect(ponte.di("crea_attestazione")).toEqual([
      {
        percorsoDocumento: "/dati/contratto.docx",
        percorsoAttestazione: "/uscita/att.pdf",
        formato: "pdf",
        daOcr: true,
        revisionato: false,
        entities: tutte,
      },
    ]);
  });

  it("shows the back end's text of a failure", async () => {
    const testo = "L'archivio locale non è disponibile: senza, l'attestazione non può essere firmata.";
    ponteFinto({
      dialogSave: () => "/uscita/att.docx",
      crea_attestazione: () => {
        throw new Error(testo);
      },
    });
    rendiWorkspace(PROTETTO_APERTO, {
      documento: { loadedDocument: documento("a.docx") },
      analisi: { entities: [entita("e1", "Email")] },
    });
    fireEvent.click(screen.getByRole("button", { name: /Attestazione/ }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Word (DOCX)" }));
    expect((await screen.findByRole("alert")).textContent).toBe(testo);
    expect(console.error).toHaveBeenCalledWith("Errore nella creazione dell'attestazione:", testo);
  });
});

describe("action row", () => {
  const riga = (campi: { sessionId: string | null; mappingCifrato: string | null; haRiassunto: boolean }) => {
    const apri = vi.fn();
    render(
      <I18nProvider>
        <RigaAzioni
          protectedText="[PERSONA_1]"
          cancello={{
            statoControllo: "sicuro",
            isScanStale: false,
            ocrConfirmationPending: false,
            gapsAcknowledgementPending: false,
            reviewPending: false,
          }}
          loadedDocument={null}
          entities={[]}
          ocrConfirmationPending={false}
          impostaErrore={() => {}}
          mostraAvviso={() => {}}
          onApriRipristino={apri}
          {...campi}
        />
      </I18nProvider>,
    );
    return apri;
  };

  it("opens the restore drawer with a session or a mapping only", () => {
    type Caso = { sessionId: string | null; mappingCifrato: string | null; abilitato: boolean };
    const casi: Caso[] = [
      { sessionId: "s1", mappingCifrato: null, abilitato: true },
      { sessionId: null, mappingCifrato: "m1", abilitato: true },
      { sessionId: null, mappingCifrato: null, abilitato: false },
    ];
    for (const c of casi) {
      const apri = riga({ ...c, haRiassunto: true });
      const bottone = screen.getByRole("button", { name: "Incolla la risposta dell'AI" });
      expect(bottone.textContent).toBe("Incolla la risposta");
      expect(bottone).toHaveProperty("disabled", !c.abilitato);
      fireEvent.click(bottone);
      expect(apri).toHaveBeenCalledTimes(c.abilitato ? 1 : 0);
      cleanup();
    }
  });

  it("has its top border only while there is no summary", () => {
    riga({ sessionId: null, mappingCifrato: null, haRiassunto: false });
    expect(document.querySelector(".riga-azioni")!.classList.contains("con-bordo")).toBe(true);
    cleanup();
    riga({ sessionId: null, mappingCifrato: null, haRiassunto: true });
    expect(document.querySelector(".riga-azioni")!.classList.contains("con-bordo")).toBe(false);
  });
});

