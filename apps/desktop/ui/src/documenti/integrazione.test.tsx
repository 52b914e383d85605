import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { I18nProvider } from "../i18n/I18nProvider";
import { documentoSalvato, riassunto } from "../prova/dati";
import { Workspace } from "../workspace/Workspace";
import { ponteFinto, scollega } from "./ponteFintoDocumenti";

afterEach(() => {
  cleanup();
  scollega();
  document.getElementById("sidebar-documenti")?.remove();
  vi.restoreAllMocks();
});

const SOMMARIO = riassunto();

const SALVATO = documentoSalvato({
  testo_originale: "Caro Mario Rossi",
  testo_protetto: "Caro [NOME_1]",
  entita_json: "[]",
  mapping_json: '{"session_id":null,"mapping_cifrato":"m-salvato"}',
  esito_leak_json: JSON.stringify(SOMMARIO),
});

// What the workspace reads at start besides the store.
const AVVIO = { list_dictionaries: [], list_vocabulary: { schema_version: 1, voci: [] } };

function mostra(conSlot: boolean) {
  if (conSlot) {
    const slot = document.createElement("div");
    slot.id = "sidebar-documenti";
    document.body.appendChild(slot);
  }
  return render(
    <I18nProvider>
      <Workspace />
    </I18nProvider>,
  );
}

describe("the stored documents inside the workspace", () => {
  it("go into the sidebar's slot when there is one", async () => {
    ponteFinto({ ...AVVIO, storage_status: { available: true, key_source: "keychain", error: null }, list_documents: [SALVATO] });
    const { container } = mostra(true);
    const slot = document.getElementById("sidebar-documenti") as HTMLElement;
    await waitFor(() => expect(within(slot).getByText("lettera.txt")).toBeTruthy());
    expect(container.querySelector(".workspace")?.classList.contains("workspace-con-elenco")).toBe(false);
  });

  it("show the back end's line about documents it could not read", async () => {
    const riga = "Un documento salvato non si legge e non compare nell'elenco: «d9»";
    ponteFinto({ ...AVVIO, storage_status: { available: true, key_source: "keychain", error: null, warning: riga }, list_documents: [SALVATO] });
    mostra(true);
    const slot = document.getElementById("sidebar-documenti") as HTMLElement;
    await waitFor(() => expect(within(slot).getByText(riga)).toBeTruthy());
    // The list comes with an answer of its own, which may follow the status's.
    await waitFor(() => expect(within(slot).getByText("lettera.txt")).toBeTruthy());
  });

  it("stay beside the panels without a slot, and a failing status disables saving", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const ponte = ponteFinto(AVVIO);
    const { container } = mostra(false);
    await waitFor(() => expect(screen.getByText("Archivio locale non disponibile: il lavoro non verrà salvato.")).toBeTruthy());
    expect(container.querySelector(".workspace")?.classList.contains("workspace-con-elenco")).toBe(true);
    expect((screen.getByRole("button", { name: "Salva documento" }) as HTMLButtonElement).disabled).toBe(true);
    expect(ponte.di("list_documents")).toEqual([]);
  });

  it("a reopened document keeps the gate closed, while its stored mapping opens the drawer", async () => {
    const ponte = ponteFinto({
      ...AVVIO,
      storage_status: { available: true, key_source: "keychain", error: null },
      list_documents: [SALVATO],
      open_stored_document: SALVATO,
      restore_response: {
        status: "ok",
        restored_text: "Caro Mario Rossi",
        placeholders_in_mapping: 1,
        placeholders_restored: 1,
        missing_placeholders: [],
        altered_placeholders: [],
      },
    });
    mostra(true);
    const slot = document.getElementById("sidebar-documenti") as HTMLElement;
    await waitFor(() => expect(within(slot).getByText("lettera.txt")).toBeTruthy());
    await act(async () => {
      fireEvent.click(within(slot).getByText("lettera.txt"));
    });
    expect(within(slot).getByText("lettera.txt").closest("[aria-current]")).not.toBeNull();
    expect(screen.getByText("Il controllo finale non è ancora stato eseguito su questo testo.")).toBeTruthy();
    expect(screen.getByText("Cosa fare adesso")).toBeTruthy();
    const incolla = screen.getByRole("button", { name: "Incolla la risposta dell'AI" }) as HTMLButtonElement;
    expect(incolla.disabled).toBe(false);
    fireEvent.click(incolla);
    fireEvent.change(screen.getByLabelText("Risposta AI con segnaposto"), { target: { value: "Caro [NOME_1]" } });
    // The stored session id is none: the mapping alone does not enable the restore.
    expect((screen.getByRole("button", { name: "Ripristina dati" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Chiudi sessione" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(ponte.di("discard_session")).toEqual([]);
  });
});
