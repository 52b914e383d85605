// What the scan bar and the scanned-items drawer read off the findings and the last final check.
import type { Catalogo } from "../../i18n/it";
import type { DetectedEntity, LeakScanSummary } from "../tipi";

// The fields of the summary and of a finding the bar and the drawer read.
export type RiassuntoControllo = Pick<LeakScanSummary, "blocked" | "risk">;

export type EntitaScansionata = Pick<
  DetectedEntity,
  "id" | "category" | "original_value" | "source" | "confidence" | "deterministically_validated" | "review_status"
>;

export type Gravita = "grave" | "media" | "pulita" | "nessuna";

// Severe when blocked or "Alto", medium when "Medio", clean for any other summary.
export function gravita(riassunto: RiassuntoControllo | null | undefined): Gravita {
  if (!riassunto) return "nessuna";
  if (riassunto.blocked || riassunto.risk === "Alto") return "grave";
  if (riassunto.risk === "Medio") return "media";
  return "pulita";
}

export type SituazioneBarra = "rilevatiNonControllati" | "bloccata" | "daVerificare" | "completata" | "nessuna";

export function situazioneBarra(entityCount: number, riassunto: RiassuntoControllo | null | undefined): SituazioneBarra {
  switch (gravita(riassunto)) {
    case "grave":
      return "bloccata";
    case "media":
      return "daVerificare";
    case "pulita":
      return "completata";
    default:
      return entityCount > 0 ? "rilevatiNonControllati" : "nessuna";
  }
}

export function rigaDettaglio(
  entityCount: number,
  riassunto: RiassuntoControllo | null | undefined,
  t: Catalogo["scanBar"],
): string {
  let riga = `${entityCount} ${entityCount === 1 ? t.itemDetected : t.itemsDetected}`;
  const rischi: Record<string, string> = { Basso: t.riskLow, Medio: t.riskMedium, Alto: t.riskHigh };
  const rischio = riassunto?.risk ?? "";
  if (Object.hasOwn(rischi, rischio)) riga += ` · ${t.residualRisk}: ${rischi[rischio]}`;
  return riga;
}

export type GruppoConteggio = "catFiscalCodes" | "catFinancial" | "catContacts" | "catDocuments" | "catOther";

const GRUPPI: readonly [GruppoConteggio, readonly string[]][] = [
  ["catFiscalCodes", ["codicefiscale", "partitaiva"]],
  ["catFinancial", ["iban", "cartacredito", "contocorrente", "importo"]],
  ["catContacts", ["email", "pec", "telefono", "cellulare", "fax"]],
  ["catDocuments", ["numeroprotocollo", "numeropratica", "documento", "passaporto", "patente", "cartaidentita"]],
];

export function gruppoConteggio(categoria: string): GruppoConteggio {
  const minuscola = categoria.toLowerCase();
  for (const [gruppo, parole] of GRUPPI) if (parole.some((p) => minuscola.includes(p))) return gruppo;
  return "catOther";
}

// The findings not rejected, counted by group, the groups in the order of their first finding.
export function conteggiPerGruppo(entita: readonly EntitaScansionata[]): [GruppoConteggio, number][] {
  const conteggi = new Map<GruppoConteggio, number>();
  // A long list holds few categories: each is looked up once.
  const gruppi = new Map<string, GruppoConteggio>();
  for (const e of entita) {
    if (e.review_status === "Rejected") continue;
    let gruppo = gruppi.get(e.category);
    if (gruppo === undefined) gruppi.set(e.category, (gruppo = gruppoConteggio(e.category)));
    conteggi.set(gruppo, (conteggi.get(gruppo) ?? 0) + 1);
  }
  return [...conteggi];
}

export function contaNonIgnorate(entita: readonly { review_status: string }[]): number {
  return entita.filter((e) => e.review_status !== "Rejected").length;
}

export type FiltroStato = "tutte" | "verificate" | "da-rivedere" | "ignorate" | "personalizzate";
export const FILTRI_STATO: readonly FiltroStato[] = ["tutte", "verificate", "da-rivedere", "ignorate", "personalizzate"];
export const FONTI_FILTRO = ["DeterministicRule", "GenericNer", "ManualReview"] as const;
export const AFFIDABILITA_FILTRO = ["High", "Medium", "Low"] as const;
export const TUTTE = "Tutte";

export type Filtri = { stato: FiltroStato; fonte: string; affidabilita: string };
export const FILTRI_INIZIALI: Filtri = { stato: "tutte", fonte: TUTTE, affidabilita: TUTTE };

function passaStato(e: EntitaScansionata, stato: FiltroStato): boolean {
  switch (stato) {
    case "verificate":
      return e.review_status === "Confirmed";
    case "da-rivedere":
      return e.review_status === "Pending";
    case "ignorate":
      return e.review_status === "Rejected";
    case "personalizzate":
      return e.source === "ManualReview";
    default:
      return true;
  }
}

export function filtra<E extends EntitaScansionata>(entita: readonly E[], f: Filtri): E[] {
  return entita.filter(
    (e) =>
      passaStato(e, f.stato) &&
      (f.fonte === TUTTE || e.source === f.fonte) &&
      (f.affidabilita === TUTTE || e.confidence === f.affidabilita),
  );
}

// The catalogue's label, else the name with a blank before each capital letter.
export function etichettaCategoria(categoria: string, t: Catalogo["entityCategories"]): string {
  if (Object.hasOwn(t, categoria)) return (t as Record<string, string>)[categoria];
  return categoria.replace(/([A-Z])/g, " $1").trim();
}

export function etichettaFonte(fonte: string, t: Catalogo["sources"]): string {
  const etichette: Record<string, string> = {
    DeterministicRule: t.deterministic,
    GenericNer: t.ner,
    Dictionary: t.dictionary,
    Contextual: t.contextual,
    ManualReview: t.manual,
  };
  return Object.hasOwn(etichette, fonte) ? etichette[fonte] : fonte;
}

export function etichettaAffidabilita(affidabilita: string, t: Catalogo["confidence"]): string {
  const etichette: Record<string, string> = { High: t.high, Medium: t.medium, Low: t.low };
  return Object.hasOwn(etichette, affidabilita) ? etichette[affidabilita] : affidabilita;
}

export type Validazione = "ok" | "sospetta" | "nonApplicabile";

export function validazione(e: Pick<EntitaScansionata, "deterministically_validated" | "source">): Validazione {
  if (e.deterministically_validated) return "ok";
  return e.source === "DeterministicRule" ? "sospetta" : "nonApplicabile";
}
