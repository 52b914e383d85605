// The values the workspace derives from its state: pure, each with its own table of cases.
import type { Copertura, DetectedEntity, Lacuna, LeakScanSummary, LoadDocumentResponse, MotivoRevisione } from "./tipi";

export type StatoControllo = "non-eseguito" | "in-corso" | "sicuro" | "da-verificare" | "bloccato" | "errore";
export type ModalitaProtezione = "reversibile" | "irreversibile";

// The fields of a final-check summary the state and the review reason are read from.
export type SintesiControllo = Pick<LeakScanSummary, "blocked" | "risk"> &
  Partial<Pick<LeakScanSummary, "argomenti_particolari" | "revisione_obbligatoria" | "motivo_revisione">>;

// The final-check state a summary stands for.
export function statoDelControllo(summary: SintesiControllo | null | undefined): StatoControllo {
  if (!summary) return "errore";
  if (summary.blocked === true) return "bloccato";
  switch (summary.risk) {
    case "Basso":
      return "sicuro";
    case "Medio":
      return "da-verificare";
    case "Alto":
      return "bloccato";
    default:
      return "errore";
  }
}

// Why the protected text must be re-read before it leaves, or null. Topics always ask for it;
// a required re-reading with an unknown reason counts as the policy's.
export function motivoRevisione(summary: SintesiControllo | null | undefined): MotivoRevisione | null {
  if (!summary) return null;
  if (Array.isArray(summary.argomenti_particolari) && summary.argomenti_particolari.length > 0) return "argomenti";
  if (summary.revisione_obbligatoria !== true) return null;
  const motivo = summary.motivo_revisione;
  return motivo === "argomenti" || motivo === "politica" || motivo === "rischio_medio" ? motivo : "politica";
}

// The words in another script that the final check found still in clear, each once, in the order
// found, the first `massimo` of them and "…" for the rest; "" when there is none.
export function paroleAltraScrittura(
  summary: Partial<Pick<LeakScanSummary, "findings">> | null | undefined,
  massimo = 5,
): string {
  if (!summary || !Array.isArray(summary.findings)) return "";
  const parole = new Set<string>();
  for (const f of summary.findings) if (f.category === "ScritturaNonLatina") parole.add(f.value);
  const elenco = [...parole];
  return elenco.slice(0, massimo).join(", ") + (elenco.length > massimo ? ", …" : "");
}

// A confirmation holds for the one protected text it was given for.
export function reviewPending(stato: {
  leakScanResult: LeakScanSummary | null;
  argomentiConfermatiPer: string | null;
  protectedText: string;
}): boolean {
  return motivoRevisione(stato.leakScanResult) !== null && stato.argomentiConfermatiPer !== stato.protectedText;
}

// The topics by their catalogue names (the id itself when the catalogue has none), joined by ", ".
export function elencoArgomenti(argomenti: readonly string[], nomi: Readonly<Record<string, string>>): string {
  return argomenti.map((id) => (Object.prototype.hasOwnProperty.call(nomi, id) ? nomi[id] : id)).join(", ");
}

export const CATEGORIE_CRITICHE: readonly string[] = [
  "CodiceFiscale",
  "PartitaIva",
  "Email",
  "Telefono",
  "Iban",
  "CartaCredito",
];

// Some critical finding of low confidence still waits for the user's decision.
export function criticalPending(entities: readonly DetectedEntity[]): boolean {
  return entities.some(
    (e) => CATEGORIE_CRITICHE.includes(e.category) && e.confidence === "Low" && e.review_status === "Pending",
  );
}

// The parts of a file that were not read: the gaps of a partial coverage, none otherwise.
export function partiNonLette(copertura: Copertura | null | undefined): Lacuna[] {
  if (!copertura || copertura.esito !== "parziale") return [];
  const lacune = (copertura as { lacune?: unknown }).lacune;
  return Array.isArray(lacune) ? (lacune as Lacuna[]) : [];
}

export function partiNonLetteDi(documento: LoadDocumentResponse | null | undefined): Lacuna[] {
  return partiNonLette(documento?.copertura);
}

// The mode as `protect_text` reads it.
export function modalitaInviata(modalita: ModalitaProtezione): "pseudonymize" | "anonymize" {
  return modalita === "irreversibile" ? "anonymize" : "pseudonymize";
}

export function vuoto(testo: string): boolean {
  return testo.trim() === "";
}
