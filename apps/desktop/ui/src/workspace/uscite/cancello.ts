// The exit gate: whether the current protected text may leave through the clipboard, an
// exported file or the chat, and the one sentence that says why it may not.

import { motivoRevisione, reviewPending, type StatoControllo } from "../derivati";
import type { StatoWorkspace } from "../stato";
import type { MotivoRevisione } from "../tipi";

export type IngressoCancello = {
  statoControllo: StatoControllo;
  isScanStale: boolean;
  ocrConfirmationPending: boolean;
  gapsAcknowledgementPending: boolean;
  reviewPending: boolean;
  // Read only by the reason, and only while a review is pending.
  motivoRevisione?: MotivoRevisione | null;
};

// The catalogue entries the reason is read from, as "group.key".
export type ChiaveMotivo =
  | "coverage.staleWhy"
  | "scansione.bloccato"
  | "estrazione.bloccato"
  | "argomenti.bloccato"
  | "rilettura.bloccato"
  | "leakGate.blocked"
  | "leakGate.failed"
  | "leakGate.running"
  | "leakGate.notRun";

export const CHIAVI_MOTIVO: readonly ChiaveMotivo[] = [
  "coverage.staleWhy",
  "scansione.bloccato",
  "estrazione.bloccato",
  "argomenti.bloccato",
  "rilettura.bloccato",
  "leakGate.blocked",
  "leakGate.failed",
  "leakGate.running",
  "leakGate.notRun",
];

// The gate's inputs as the workspace holds them.
export function ingressoCancello(stato: StatoWorkspace): IngressoCancello {
  return {
    statoControllo: stato.controllo.statoControllo,
    isScanStale: stato.analisi.isScanStale,
    ocrConfirmationPending: stato.documento.ocrConfirmationPending,
    gapsAcknowledgementPending: stato.documento.gapsAcknowledgementPending,
    reviewPending: reviewPending({ ...stato.controllo, protectedText: stato.protezione.protectedText }),
    motivoRevisione: motivoRevisione(stato.controllo.leakScanResult),
  };
}

export function cancelloAperto(i: IngressoCancello): boolean {
  if (i.isScanStale || i.ocrConfirmationPending || i.gapsAcknowledgementPending || i.reviewPending) return false;
  return i.statoControllo === "sicuro" || i.statoControllo === "da-verificare";
}

function chiaveStato(stato: StatoControllo): ChiaveMotivo | null {
  switch (stato) {
    case "sicuro":
    case "da-verificare":
      return null;
    case "bloccato":
      return "leakGate.blocked";
    case "errore":
      return "leakGate.failed";
    case "in-corso":
      return "leakGate.running";
    default:
      return "leakGate.notRun";
  }
}

// Every condition that keeps the gate closed, in the order the reasons are read: the banner lists
// them all, each once, so that a confirmation never leaves a second one unsaid.
export function chiaviMotivo(i: IngressoCancello): ChiaveMotivo[] {
  const chiavi: ChiaveMotivo[] = [];
  if (i.isScanStale) chiavi.push("coverage.staleWhy");
  if (i.ocrConfirmationPending) chiavi.push("scansione.bloccato");
  if (i.gapsAcknowledgementPending) chiavi.push("estrazione.bloccato");
  if (i.reviewPending) chiavi.push(i.motivoRevisione === "argomenti" ? "argomenti.bloccato" : "rilettura.bloccato");
  const stato = chiaveStato(i.statoControllo);
  if (stato !== null) chiavi.push(stato);
  return chiavi;
}

// The first condition that holds names the reason; a closed gate with none of the pending
// conditions has a state other than "sicuro" and "da-verificare", which the last rows cover.
export function chiaveMotivo(i: IngressoCancello): ChiaveMotivo {
  return chiaviMotivo(i)[0] ?? "leakGate.notRun";
}

// The button that clears each condition the user can clear himself, as "group.key" of its label.
export const PULSANTE_MOTIVO: Partial<Record<ChiaveMotivo, string>> = {
  "coverage.staleWhy": "coverage.rescan",
  "scansione.bloccato": "scansione.conferma",
  "estrazione.bloccato": "estrazione.conferma",
  "argomenti.bloccato": "argomenti.conferma",
  "rilettura.bloccato": "rilettura.conferma",
};

type CatalogoLeggibile = { readonly [gruppo: string]: { readonly [chiave: string]: string } };

export function testoChiave(t: object, chiave: string): string {
  const [gruppo, voce] = chiave.split(".") as [string, string];
  return (t as CatalogoLeggibile)[gruppo]?.[voce] ?? chiave;
}

export function motivoCancello(i: IngressoCancello, t: object): string {
  return testoChiave(t, chiaveMotivo(i));
}

// What the chat panel receives: it may send when there is a protected text and the gate is
// open; otherwise, for a protected text, the reason it may not.
export function puoUscire(protectedText: string, i: IngressoCancello): boolean {
  return protectedText !== "" && cancelloAperto(i);
}

export function motivoBlocco(protectedText: string, i: IngressoCancello, t: object): string | null {
  return protectedText !== "" && !cancelloAperto(i) ? motivoCancello(i, t) : null;
}

// The chat panel's two inputs, read off the workspace's state.
export function puoUscireDa(stato: StatoWorkspace): boolean {
  return puoUscire(stato.protezione.protectedText, ingressoCancello(stato));
}

export function motivoBloccoDa(stato: StatoWorkspace, t: object): string | null {
  return motivoBlocco(stato.protezione.protectedText, ingressoCancello(stato), t);
}
