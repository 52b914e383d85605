import { describe, expect, it } from "vitest";

import { en } from "../i18n/en";
import { it as itCat } from "../i18n/it";
import { bannerDi, type RestoreResponse } from "./esito";

function esito(campi: Partial<RestoreResponse>): RestoreResponse {
  return {
    status: "ok",
    restored_text: "Caro Mario",
    placeholders_in_mapping: 5,
    placeholders_restored: 5,
    missing_placeholders: [],
    altered_placeholders: [],
    ...campi,
  };
}

describe("the restore banner", () => {
  it.each([
    ["every placeholder back", null, esito({}), "successo", "Ripristino completo", "Tutti i segnaposto sono stati ripristinati correttamente."],
    ["3 of 5, none altered", null, esito({ placeholders_restored: 3, missing_placeholders: ["[A_1]", "[A_2]"] }), "info", "Ripristino parziale", itCat.restore.partialMessage],
    ["3 of 5, some altered", null, esito({ placeholders_restored: 3, altered_placeholders: ["[ A_1 ]"] }), "avviso", "Ripristino parziale", itCat.restore.partialMessage],
    ["a missing session", null, esito({ status: "session_not_found" }), "errore", itCat.restore.sessionNotFound, itCat.restore.sessionNotFound],
    ["an expired session", null, esito({ status: "session_expired" }), "errore", itCat.restore.sessionExpired, itCat.restore.sessionExpired],
    ["another device's key", null, esito({ status: "decryption_error" }), "errore",
      "Questi dati di ripristino sono stati cifrati con una chiave diversa da quella di questo dispositivo. Il ripristino è possibile solo sul computer che ha protetto il documento.",
      "Questi dati di ripristino sono stati cifrati con una chiave diversa da quella di questo dispositivo. Il ripristino è possibile solo sul computer che ha protetto il documento."],
    ["no device key", null, esito({ status: "local_key_unavailable" }), "avviso", itCat.restore.localKeyUnavailable, itCat.restore.localKeyUnavailable],
    ["an unreadable mapping", null, esito({ status: "mapping_corrupt" }), "errore", itCat.restore.mappingCorrupt, itCat.restore.mappingCorrupt],
    ["an error beside a result", "Esportazione impedita: no", esito({}), "errore", "Errore", "Esportazione impedita: no"],
  ])("for %s", (_caso, errore, risultato, tipo, titolo, testo) => {
    expect(bannerDi(errore, risultato, itCat)).toEqual({ tipo, titolo, testo });
  });

  it.each([
    ["no result", null],
    ["an unknown status", esito({ status: "toString" })],
  ])("is absent for %s", (_caso, risultato) => {
    expect(bannerDi(null, risultato, itCat)).toBeNull();
  });

  it("follows the interface's language", () => {
    expect(bannerDi(null, esito({}), en)?.titolo).toBe("Restore complete");
  });
});
