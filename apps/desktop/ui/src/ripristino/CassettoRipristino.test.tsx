import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { ponteFinto, scollega } from "../documenti/ponteFintoDocumenti";
import { I18nProvider } from "../i18n/I18nProvider";
import { NOMI_E_FORMATI } from "../prova/dati";
import { CassettoRipristino, type PropsCassetto } from "./CassettoRipristino";
import type { RestoreResponse } from "./esito";

afterEach(() => {
  cleanup();
  scollega();
  localStorage.clear();
  vi.restoreAllMocks();
});

function ok(campi: Partial<RestoreResponse> = {}): RestoreResponse {
  return {
    status: "ok",
    restored_text: "Caro Mario Rossi",
    placeholders_in_mapping: 5,
    placeholders_restored: 5,
    missing_placeholders: [],
    altered_placeholders: [],
    ...campi,
  };
}

function mostra(props: Partial<PropsCassetto> = {}) {
  const onChiudi = vi.fn();
  const tutte: PropsCassetto = { aperto: true, sessionId: "s1", mappingCifrato: "m1", onChiudi, ...props };
  const vista = render(
    <I18nProvider>
      <CassettoRipristino {...tutte} />
    </I18nProvider>,
  );
  return { ...vista, onChiudi, props: tutte };
}

async function ripristina(testo = "Caro [NOME_1]") {
  fireEvent.change(screen.getByLabelText("Risposta AI con segnaposto"), { target: { value: testo } });
  await act(async () => {
    fireEvent.click(screen.getByRole("button", { name: "Ripristina dati" }));
  });
}

describe("the restore drawer", () => {
  it("sends the pasted text unchanged with the session and the mapping", async () => {
    const ponte = ponteFinto({ restore_response: ok() });
    mostra();
    await ripristina("  Caro [NOME_1]\n");
    expect(ponte.di("restore_response")).toEqual([
      { canale: "invoke", cmd: "restore_response", args: { responseText: "  Caro [NOME_1]\n", sessionId: "s1", mappingCifrato: "m1" } },
    ]);
    expect(screen.getByText("Ripristino completo")).toBeTruthy();
    expect(screen.getByText("Tutti i segnaposto sono stati ripristinati correttamente.")).toBeTruthy();
    expect(screen.getByText("Segnaposto trovati: 5 / 5")).toBeTruthy();
    const uscita = screen.getByLabelText("Risposta ripristinata") as HTMLTextAreaElement;
    expect([uscita.value, uscita.readOnly]).toEqual(["Caro Mario Rossi", true]);
  });

  it.each([
    ["no session id", { sessionId: null }, "Caro [NOME_1]"],
    ["a blank text", {}, "  \n "],
  ])("keeps its button disabled with %s", (_caso, props, testo) => {
    ponteFinto({});
    mostra(props);
    fireEvent.change(screen.getByLabelText("Risposta AI con segnaposto"), { target: { value: testo } });
    expect((screen.getByRole("button", { name: "Ripristina dati" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("sends a null mapping when the workspace holds none", async () => {
    const ponte = ponteFinto({ restore_response: ok() });
    mostra({ mappingCifrato: null });
    await ripristina();
    expect(ponte.di("restore_response")[0].args.mappingCifrato).toBeNull();
  });

  it("shows the partial banner with the missing placeholders behind a summary", async () => {
    ponteFinto({ restore_response: ok({ placeholders_restored: 3, missing_placeholders: ["[NOME_2]", "[EMAIL_1]"] }) });
    const { container } = mostra();
    await ripristina();
    expect(screen.getByText("Ripristino parziale")).toBeTruthy();
    expect(container.querySelector(".ripristino-banner-info")).not.toBeNull();
    const mancanti = container.querySelector("details.ripristino-mancanti") as HTMLDetailsElement;
    expect([mancanti.open, mancanti.querySelector("summary")?.textContent]).toEqual([false, "Mostra i 2 dati non citati dall'AI"]);
    expect(screen.getByText("Segnaposto trovati: 3 / 5")).toBeTruthy();
  });

  it("shows altered placeholders in the warning style", async () => {
    ponteFinto({ restore_response: ok({ placeholders_restored: 3, altered_placeholders: ["[NOME 1]"] }) });
    const { container } = mostra();
    await ripristina();
    expect(container.querySelector(".ripristino-banner-avviso")).not.toBeNull();
    expect(screen.getByText("Segnaposto alterati (comunque ripristinati)")).toBeTruthy();
    expect(screen.getByText("[NOME 1]")).toBeTruthy();
  });

  it("shows another device's key in the danger colour and no output", async () => {
    ponteFinto({ restore_response: { ...ok({ status: "decryption_error", restored_text: null }) } });
    const { container } = mostra();
    await ripristina();
    expect(container.querySelector(".ripristino-banner-errore")?.textContent).toContain(
      "Questi dati di ripristino sono stati cifrati con una chiave diversa da quella di questo dispositivo. Il ripristino è possibile solo sul computer che ha protetto il documento.",
    );
    expect(screen.queryByLabelText("Risposta ripristinata")).toBeNull();
  });

  it("reports a failing call in Italian, also with the English interface", async () => {
    localStorage.setItem("mirvessa-ui-language", "en");
    vi.spyOn(console, "error").mockImplementation(() => {});
    ponteFinto({
      restore_response: () => {
        throw new Error("Sessione non trovata.");
      },
    });
    mostra();
    fireEvent.change(screen.getByLabelText("AI response with placeholders"), { target: { value: "x [A_1]" } });
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Restore data" }));
    });
    expect(screen.getByText("Error")).toBeTruthy();
    expect(screen.getByText("Errore imprevisto durante il ripristino.")).toBeTruthy();
    expect((screen.getByLabelText("AI response with placeholders") as HTMLTextAreaElement).value).toBe("x [A_1]");
  });

  it("copies the restored text", async () => {
    const ponte = ponteFinto({ restore_response: ok(), clipboardWriteText: null });
    mostra();
    await ripristina();
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Copia risultato" }));
    });
    expect(ponte.di("clipboardWriteText")).toEqual([
      { canale: "servizi", cmd: "clipboardWriteText", args: { text: "Caro Mario Rossi" } },
    ]);
  });

  it.each(NOMI_E_FORMATI)("exports to %s as %s", async (percorso, formato) => {
    const ponte = ponteFinto({ restore_response: ok(), dialogSave: percorso, export_document: null });
    mostra();
    await ripristina();
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Esporta risultato" }));
    });
    expect(ponte.di("dialogSave")[0].args).toEqual({
      defaultPath: "risposta-ripristinata.docx",
      filters: [
        { name: "Word", extensions: ["docx"] },
        { name: "PDF", extensions: ["pdf"] },
        { name: "Testo", extensions: ["txt"] },
      ],
    });
    expect(ponte.di("export_document")[0].args).toEqual({
      text: "Caro Mario Rossi",
      title: "Ripristina risposta AI",
      format: formato,
      path: percorso,
    });
  });

  it("titles the export in the interface's language, and a cancelled dialog exports nothing", async () => {
    localStorage.setItem("mirvessa-ui-language", "en");
    const ponte = ponteFinto({ restore_response: ok(), dialogSave: "/tmp/r.pdf", export_document: null });
    mostra();
    fireEvent.change(screen.getByLabelText("AI response with placeholders"), { target: { value: "x [A_1]" } });
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Restore data" }));
    });
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Export result" }));
    });
    expect(ponte.di("export_document")[0].args.title).toBe("Restore AI response");
    ponte.risposte.dialogSave = null;
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Export result" }));
    });
    expect(ponte.di("export_document")).toHaveLength(1);
  });

  it("shows a refused export's own text and keeps the restored text", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const rifiuto = "Esportazione impedita: il testo protetto va riletto prima di uscire.";
    ponteFinto({
      restore_response: ok(),
      dialogSave: "/tmp/r.docx",
      export_document: () => {
        throw new Error(rifiuto);
      },
    });
    const { container } = mostra();
    await ripristina();
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Esporta risultato" }));
    });
    expect(container.querySelector(".ripristino-banner-errore")?.textContent).toContain(rifiuto);
    expect((screen.getByLabelText("Risposta ripristinata") as HTMLTextAreaElement).value).toBe("Caro Mario Rossi");
  });

  it.each([
    ["its footer button", () => fireEvent.click(screen.getByRole("button", { name: "Chiudi sessione" }))],
    ["its close button", () => fireEvent.click(screen.getByRole("button", { name: "Chiudi" }))],
    ["the backdrop", (c: HTMLElement) => fireEvent.click(c.querySelector(".ripristino-sfondo") as Element)],
  ])("closes with %s and never discards a session", (_caso, chiudi) => {
    const ponte = ponteFinto({});
    const { container, onChiudi } = mostra();
    chiudi(container);
    expect(onChiudi).toHaveBeenCalledTimes(1);
    expect(ponte.chiamate).toEqual([]);
  });

  it("does not close on a click inside the panel", () => {
    ponteFinto({});
    const { onChiudi } = mostra();
    fireEvent.click(screen.getByLabelText("Risposta AI con segnaposto"));
    expect(onChiudi).not.toHaveBeenCalled();
  });

  it("reopens with an empty input and no banner", async () => {
    ponteFinto({ restore_response: ok() });
    const { rerender, props } = mostra();
    await ripristina();
    for (const aperto of [false, true]) {
      rerender(
        <I18nProvider>
          <CassettoRipristino {...props} aperto={aperto} />
        </I18nProvider>,
      );
    }
    expect((screen.getByLabelText("Risposta AI con segnaposto") as HTMLTextAreaElement).value).toBe("");
    expect(screen.queryByText("Ripristino completo")).toBeNull();
    await waitFor(() => expect(screen.queryByLabelText("Risposta ripristinata")).toBeNull());
  });
});
