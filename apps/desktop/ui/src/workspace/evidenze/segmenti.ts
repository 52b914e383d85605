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

// The characters of a text that are not ASCII, in order: where each begins (UTF-16), how many
// units and UTF-8 bytes it takes, and the bytes before it. Between two of them every unit is one
// byte, so this is all a walk through the text needs.
export type IndiceNonAscii = { inizio: number[]; unita: number[]; byte: number[]; prima: number[] };

export function indiceNonAscii(testo: string): IndiceNonAscii {
  const indice: IndiceNonAscii = { inizio: [], unita: [], byte: [], prima: [] };
  let contati = 0; // the bytes before `u`
  for (let u = 0; u < testo.length; ) {
    const c = testo.charCodeAt(u);
    if (c < 0x80) {
      ++contati;
      ++u;
      continue;
    }
    let unita = 1;
    let byte = c < 0x800 ? 2 : 3; // lone surrogates too: they are encoded as U+FFFD
    if (c >= 0xd800 && c <= 0xdbff && u + 1 < testo.length) {
      const d = testo.charCodeAt(u + 1);
      if (d >= 0xdc00 && d <= 0xdfff) {
        unita = 2;
        byte = 4;
      }
    }
    indice.inizio.push(u);
    indice.unita.push(unita);
    indice.byte.push(byte);
    indice.prima.push(contati);
    contati += byte;
    u += unita;
  }
  return indice;
}

// `posizioneDaByte` for many offsets of one text, with the index above; each answer moves on from
// the previous one, forwards or backwards, so offsets that mostly grow cost the index's length in all.
export function convertitoreDaByte(testo: string, indice = indiceNonAscii(testo)): (byte: number) => number {
  const { inizio, unita, byte: lunghe, prima } = indice;
  // `k`: the first character not ASCII that begins at or after the offset last asked.
  let k = 0;
  return (byte) => {
    if (byte <= 0) return 0;
    while (k > 0 && prima[k - 1] >= byte) --k;
    while (k < prima.length && prima[k] < byte) ++k;
    // The end of the character before `k` (the start of the text without one), and its bytes.
    const fine = k > 0 ? inizio[k - 1] + unita[k - 1] : 0;
    const byteFine = k > 0 ? prima[k - 1] + lunghe[k - 1] : 0;
    if (byteFine >= byte) return fine;
    return Math.min(testo.length, fine + (byte - byteFine));
  };
}

// The original text with its findings, taken by `start`: the text before each finding plain,
// then the finding's own value as a mark; the cursor moves on to the finding's end.
export function segmentiEvidenze(testo: string, entita: readonly EntitaDaEvidenziare[]): SegmentoEvidenza[] {
  const ordinate = [...entita].sort((a, b) => a.start - b.start);
  // Starts come in order; ends nearly so: each has its own walker.
  const indice = indiceNonAscii(testo);
  const inizioDi = convertitoreDaByte(testo, indice);
  const fineDi = convertitoreDaByte(testo, indice);
  const segmenti: SegmentoEvidenza[] = [];
  let cursore = 0;
  for (const e of ordinate) {
    const inizio = inizioDi(e.start);
    if (inizio > cursore) segmenti.push({ tipo: "testo", testo: testo.slice(cursore, inizio) });
    segmenti.push({ tipo: "entita", entita: e });
    cursore = Math.max(cursore, fineDi(e.end));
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
  // The high-risk spans as disjoint ranges of byte offsets, in order.
  const campate = rilievi
    .filter((r) => r.severity === "Alto" && r.start !== 0 && r.end !== 0 && r.start < r.end)
    .map((r) => [r.start, r.end] as [number, number])
    .sort((a, b) => a[0] - b[0]);
  const unite: [number, number][] = [];
  for (const c of campate) {
    const ultima = unite[unite.length - 1];
    if (ultima && c[0] <= ultima[1]) ultima[1] = Math.max(ultima[1], c[1]);
    else unite.push([c[0], c[1]]);
  }
  // The same as ranges of the characters that begin inside them (UTF-16 positions).
  const inPosizioni = unite.length > 0 ? convertitoreDaByte(testo) : () => 0;
  const rischio = unite.map(([da, a]) => [inPosizioni(da), inPosizioni(a)] as [number, number]);
  const segmenti: SegmentoProtetto[] = [];
  let prossima = 0;
  // The characters of [da, a), a run without placeholders: plain, or one by one where at risk.
  const semplici = (da: number, a: number) => {
    let cursore = da;
    while (cursore < a) {
      while (prossima < rischio.length && rischio[prossima][1] <= cursore) ++prossima;
      const r = prossima < rischio.length ? rischio[prossima] : null;
      if (r === null || r[0] >= a) {
        segmenti.push({ tipo: "testo", testo: testo.slice(cursore, a) });
        return;
      }
      if (r[0] > cursore) segmenti.push({ tipo: "testo", testo: testo.slice(cursore, r[0]) });
      const fine = Math.min(r[1], a);
      for (let p = Math.max(cursore, r[0]); p < fine; ) {
        const punto = testo.codePointAt(p)!;
        const unita = punto > 0xffff ? 2 : 1;
        segmenti.push({ tipo: "rischio", testo: testo.slice(p, p + unita) });
        p += unita;
      }
      cursore = fine;
    }
  };
  const segnaposto = new RegExp(SEGNAPOSTO.source, "g");
  let dopo = 0;
  for (let m = segnaposto.exec(testo); m !== null; m = segnaposto.exec(testo)) {
    semplici(dopo, m.index);
    segmenti.push({ tipo: "segnaposto", testo: m[0], interno: m[0].slice(1, -1) });
    dopo = m.index + m[0].length;
  }
  semplici(dopo, testo.length);
  return segmenti;
}
