// Where the marks of the two read-only views fall. The back end gives positions as byte offsets
// into the UTF-8 text; the page's strings count UTF-16 units, so every offset is walked
// through the UTF-8 lengths of the characters.

export type EntitaDaEvidenziare = {
  id: string;
  category: string;
  original_value: string;
  start: number;
  end: number;
};

export type RilievoControllo = { start: number; end: number; severity: string };

export type SegmentoEvidenza = { tipo: "testo"; testo: string } | { tipo: "entita"; entita: EntitaDaEvidenziare };

export type SegmentoProtetto =
  | { tipo: "testo"; testo: string }
  | { tipo: "segnaposto"; testo: string; interno: string }
  | { tipo: "rischio"; testo: string };

export function lunghezzaUtf8(puntoCodice: number): number {
  if (puntoCodice < 0x80) return 1;
  if (puntoCodice < 0x800) return 2;
  if (puntoCodice < 0x10000) return 3; // lone surrogates too: they are encoded as U+FFFD
  return 4;
}

// The UTF-16 position of the first character that begins at or after `byte`; past the end of
// the text, the end.
export function posizioneDaByte(testo: string, byte: number): number {
  let posizione = 0;
  let contati = 0;
  while (posizione < testo.length && contati < byte) {
    const punto = testo.codePointAt(posizione)!;
    contati += lunghezzaUtf8(punto);
    posizione += punto > 0xffff ? 2 : 1;
  }
  return posizione;
}

// The original text with its findings, taken by `start`: the text before each finding plain,
// then the finding's own value as a mark; the cursor moves on to the finding's end.
export function segmentiEvidenze(testo: string, entita: readonly EntitaDaEvidenziare[]): SegmentoEvidenza[] {
  const ordinate = [...entita].sort((a, b) => a.start - b.start);
  const segmenti: SegmentoEvidenza[] = [];
  let cursore = 0;
  for (const e of ordinate) {
    const inizio = posizioneDaByte(testo, e.start);
    if (inizio > cursore) segmenti.push({ tipo: "testo", testo: testo.slice(cursore, inizio) });
    segmenti.push({ tipo: "entita", entita: e });
    cursore = Math.max(cursore, posizioneDaByte(testo, e.end));
  }
  if (cursore < testo.length) segmenti.push({ tipo: "testo", testo: testo.slice(cursore) });
  return segmenti;
}

export const SEGNAPOSTO = /\[[A-Z_]+\d*\]/g;

export function contieneSegnaposto(testo: string): boolean {
  return new RegExp(SEGNAPOSTO.source).test(testo);
}

// The protected text as placeholders, characters still in clear by the final check (each a
// segment of its own) and plain runs. Only findings of severity "Alto" with a place count.
export function segmentiProtetti(testo: string, rilievi: readonly RilievoControllo[]): SegmentoProtetto[] {
  const rischiosi = rilievi.filter((r) => r.severity === "Alto" && r.start !== 0 && r.end !== 0);
  const aRischio = (byte: number) => rischiosi.some((r) => r.start <= byte && byte < r.end);
  const segmenti: SegmentoProtetto[] = [];
  let semplice = "";
  const chiudiSemplice = () => {
    if (semplice !== "") segmenti.push({ tipo: "testo", testo: semplice });
    semplice = "";
  };
  let byte = 0;
  let posizione = 0;
  const segnaposto = new RegExp(SEGNAPOSTO.source, "y");
  while (posizione < testo.length) {
    segnaposto.lastIndex = posizione;
    const trovato = testo[posizione] === "[" ? segnaposto.exec(testo) : null;
    if (trovato) {
      chiudiSemplice();
      segmenti.push({ tipo: "segnaposto", testo: trovato[0], interno: trovato[0].slice(1, -1) });
      byte += trovato[0].length; // ASCII only
      posizione += trovato[0].length;
      continue;
    }
    const punto = testo.codePointAt(posizione)!;
    const unita = punto > 0xffff ? 2 : 1;
    const carattere = testo.slice(posizione, posizione + unita);
    if (aRischio(byte)) {
      chiudiSemplice();
      segmenti.push({ tipo: "rischio", testo: carattere });
    } else {
      semplice += carattere;
    }
    byte += lunghezzaUtf8(punto);
    posizione += unita;
  }
  chiudiSemplice();
  return segmenti;
}
