// The colour group of a category name ("NomeCompleto") or of a placeholder's inside
// ("EMAIL_1"): the first group, in this order, with a keyword contained in the lower-cased text.

export type GruppoColore = "persona" | "contatto" | "finanziario" | "azienda" | "documento" | "luogo" | "altro";

// The legend's order; "luogo" has a colour of its own but no keyword reaches it.
export const GRUPPI_COLORE: readonly GruppoColore[] = [
  "persona",
  "contatto",
  "finanziario",
  "azienda",
  "documento",
  "luogo",
  "altro",
];

// Keywords as written; their blanks are ignored, since the names matched have none.
const PAROLE: readonly [GruppoColore, readonly string[]][] = [
  ["persona", ["nome", "cognome", "nomecompleto", "eta", "genere", "datanascita", "luogonascita", "nazionalita"]],
  [
    "contatto",
    ["indirizzo", "via", "numerocivico", "cap", "citta", "provincia", "telefono", "cellulare", "fax", "email", "pec"],
  ],
  [
    "finanziario",
    ["iban", "conto corrente", "carta credito", "importo", "stipendio", "reddito", "coordinate bancarie"],
  ],
  [
    "azienda",
    ["azienda", "ente", "datore lavoro", "cliente", "fornitore", "ruolo", "matricola", "sede aziendale"],
  ],
  [
    "documento",
    [
      "codice fiscale",
      "partita iva",
      "codice sdi",
      "rea",
      "targa",
      "patente",
      "carta identita",
      "passaporto",
      "tessera sanitaria",
      "numero protocollo",
      "numero pratica",
    ],
  ],
];

const COMPATTE = PAROLE.map(([gruppo, parole]) => [gruppo, parole.map((p) => p.replace(/\s+/g, ""))] as const);

export function gruppoColore(testo: string): GruppoColore {
  let gruppo = GIA_VISTI.get(testo);
  if (gruppo === undefined) {
    gruppo = cerca(testo);
    // Categories are few and placeholders repeat: the answers are kept, up to a bound.
    if (GIA_VISTI.size >= 10_000) GIA_VISTI.clear();
    GIA_VISTI.set(testo, gruppo);
  }
  return gruppo;
}

const GIA_VISTI = new Map<string, GruppoColore>();

function cerca(testo: string): GruppoColore {
  const minuscolo = testo.toLowerCase();
  for (const [gruppo, parole] of COMPATTE) {
    if (parole.some((p) => minuscolo.includes(p))) return gruppo;
  }
  return "altro";
}
