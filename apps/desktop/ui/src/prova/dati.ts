import type { LeakScanSummary } from "../workspace/tipi";

// The final check's summary of a clean text (nothing left, low risk, no re-reading asked), with
// the fields a test changes.
export function riassunto(campi: Partial<LeakScanSummary> = {}): LeakScanSummary {
  return {
    blocked: false,
    risk: "Basso",
    residual_count: 0,
    findings_count: 0,
    findings: [],
    argomenti_particolari: [],
    revisione_obbligatoria: false,
    motivo_revisione: null,
    ...campi,
  };
}
