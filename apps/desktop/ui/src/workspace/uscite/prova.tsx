// For the component tests: a stand-in for the program behind the page, answering commands and
// shell services from a table and keeping every call, and the workspace rendered on a state.
import { render } from "@testing-library/react";

import { I18nProvider } from "../../i18n/I18nProvider";
import { statoCon } from "../../prova/cambi";
import { riassunto } from "../../prova/dati";
import { sostituisciProgramma } from "../../prova/ponteFinto";
import type { CambioWorkspace } from "../stato";
import type { DetectedEntity, LoadDocumentResponse } from "../tipi";
import { Workspace } from "../Workspace";

export type Chiamata = { canale: "invoke" | "servizi"; cmd: string; args: Record<string, unknown> };
export type Risposta = (args: Record<string, unknown>) => unknown;

export function ponteFinto(risposte: Record<string, Risposta> = {}) {
  const chiamate: Chiamata[] = [];
  const predefinite: Record<string, Risposta> = {
    list_dictionaries: () => [],
    list_vocabulary: () => ({ schema_version: 1, voci: [] }),
    discard_session: () => null,
  };
  sostituisciProgramma((canale, cmd, args) => {
    chiamate.push({ canale, cmd, args });
    const risposta = risposte[cmd] ?? predefinite[cmd];
    if (!risposta) throw new Error(`comando inatteso: ${cmd}`);
    return risposta(args);
  });
  return {
    chiamate,
    di: (cmd: string) => chiamate.filter((c) => c.cmd === cmd).map((c) => c.args),
  };
}

// The workspace on the initial state with the changes, applied in order.
export function rendiWorkspace(...cambi: CambioWorkspace[]) {
  return render(
    <I18nProvider>
      <Workspace iniziale={statoCon(...cambi)} />
    </I18nProvider>,
  );
}

export function entita(id: string, category: string, campi: Partial<DetectedEntity> = {}): DetectedEntity {
  return {
    id,
    category,
    original_value: id,
    start: 0,
    end: 0,
    source: "DeterministicRule",
    confidence: "High",
    deterministically_validated: false,
    review_status: "Pending",
    placeholder: null,
    ...campi,
  };
}

export function documento(file_name: string, campi: Partial<LoadDocumentResponse> = {}): LoadDocumentResponse {
  return {
    text: "testo",
    file_name,
    format: file_name.split(".").pop() ?? "",
    pages: 1,
    percorso: `/dati/${file_name}`,
    da_ocr: false,
    pages_estimated: false,
    copertura: { esito: "completa" },
    avvisi: [],
    ...campi,
  };
}

export { riassunto };

// A protected text whose gate is open.
export const PROTETTO_APERTO: CambioWorkspace = {
  documento: { originalText: "Mario Rossi" },
  protezione: { protectedText: "[PERSONA_1]", sessionId: "s1", mappingCifrato: "m1" },
  controllo: { leakScanResult: riassunto(), statoControllo: "sicuro" },
};
