// What the command map makes tsc refuse: every call below marked @ts-expect-error must fail to
// type-check (tsc also fails when one of them stops failing), the others must pass. Never run:
// tsc reads it with the rest of src/.
import type { LoadDocumentResponse } from "../workspace/tipi";
import { invoke } from "./invoke";

export async function chiamateGiuste(): Promise<void> {
  const documento: LoadDocumentResponse = await invoke("load_document", { path: "/tmp/lettera.pdf" });
  await invoke("restore_response", { responseText: documento.text, sessionId: "s1" });
  await invoke("restore_response", { responseText: "x", sessionId: "s1", mappingCifrato: null });
  await invoke("list_documents");
  await invoke("storage_status", {});
  const stato = await invoke("ai_stato");
  stato.map((fornitore) => fornitore.codice);
}

export async function chiamateSbagliate(): Promise<void> {
  // @ts-expect-error a misspelt command name
  await invoke("load_documents", { path: "/tmp/lettera.pdf" });
  // @ts-expect-error a command name in another case
  await invoke("Load_document", { path: "/tmp/lettera.pdf" });
  // @ts-expect-error a misspelt argument key
  await invoke("load_document", { pat: "/tmp/lettera.pdf" });
  // @ts-expect-error an argument key of another command's spelling
  await invoke("restore_response", { response_text: "x", sessionId: "s1" });
  // @ts-expect-error a key the command does not take
  await invoke("export_document", { text: "x", title: "t", format: "pdf", path: "/tmp/x.pdf", titolo: "t" });
  // @ts-expect-error a key given to a command without arguments
  await invoke("storage_status", { path: "/tmp" });
  // @ts-expect-error a required argument missing
  await invoke("rename_stored_document", { id: "d1" });
  // @ts-expect-error no arguments where the command needs them
  await invoke("detect_entities");
  // @ts-expect-error an argument of the wrong type
  await invoke("set_vocabulary_term_enabled", { id: "v1", enabled: "true" });
  // @ts-expect-error a number given as a text
  await invoke("anteprima_retention", { giorni: "30" });
  // @ts-expect-error a result read as another record
  const documento: LoadDocumentResponse = await invoke("detect_entities", { text: "x" });
  void documento;
  // @ts-expect-error a result the page declares no record for is unknown
  (await invoke("discard_session", { sessionId: "s1" })).status;
}
