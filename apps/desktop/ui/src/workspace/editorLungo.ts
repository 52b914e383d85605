// The editor of a long text. A text area lays out all of its text whenever it is laid out (pasting
// megabytes held the page for seconds), so a long text is held instead by an editable block cut,
// only just after line breaks, into pieces of about `CARATTERI_PER_PEZZO` characters. Only the
// pieces in and around the part in sight hold their text; the others are empty blocks of the
// height they had when last shown (until then, of their lines' estimated height). Since a piece
// ends just after a line break, the text wraps and breaks exactly as it does undivided.
// (`content-visibility: auto` would skip the layout too, but a selection lays out every piece it
// spans: selecting all of 2 MB held the page for 9 s.)
//
// The pieces are this code's, not React's: every edit (typing, deleting, pasting, cutting, undo) is
// taken from the engine before it touches the page, applied to the text, and only the pieces it
// reaches are rewritten. Offsets come from the page's selection through the pieces, never from the
// selection's text (which holds only the pieces shown).
//
// Invariants: every piece but the last is not empty and ends with "\n"; the last one does not end
// with "\n" (a text ending with a line break, or empty, ends with an empty piece, which holds a
// <br> so that its line shows and takes the caret).

export const CARATTERI_PER_PEZZO = 4000;

// Cuts a text into pieces: each ends with the first line break at or past `taglia` characters;
// the rest is the last piece. `ultimo`: the text ends the editor (it gets the closing empty piece
// when it ends with "\n" or is empty); otherwise it is empty or ends with "\n".
export function tagliaTesto(testo: string, ultimo: boolean, taglia = CARATTERI_PER_PEZZO): string[] {
  const pezzi: string[] = [];
  let da = 0;
  while (testo.length - da > taglia) {
    const a = testo.indexOf("\n", da + taglia - 1);
    if (a < 0) break;
    pezzi.push(testo.slice(da, a + 1));
    da = a + 1;
  }
  if (da < testo.length) pezzi.push(testo.slice(da));
  if (ultimo && (testo.length === 0 || testo.endsWith("\n"))) pezzi.push("");
  return pezzi;
}

// The pieces for a text that replaces some consecutive pieces: kept whole up to twice the size.
function ritaglia(testo: string, ultimo: boolean, taglia: number): string[] {
  if (testo.length > 2 * taglia) return tagliaTesto(testo, ultimo, taglia);
  const pezzi = testo === "" ? [] : [testo];
  if (ultimo && (testo === "" || testo.endsWith("\n"))) pezzi.push("");
  return pezzi;
}

type Pezzo = {
  el: HTMLElement;
  // Its text node while shown.
  nodo: Text | null;
  testo: string;
  inizio: number;
  // Holds its text in the page.
  pieno: boolean;
  // Its height when last shown, null when not shown since its text last changed.
  altezza: number | null;
};

// Where an edit starts and ends in the text (end exclusive), and what it puts there.
export type Modifica = { da: number; a: number; inserito: string };

// What an edit asked by the engine does, given the selection [da, a) (offsets in `testo`), the
// engine's own target range when it gives one, and the inserted data. null: the edit does nothing.
export function modificaPer(
  tipo: string,
  testo: string,
  selezione: readonly [number, number],
  bersaglio: readonly [number, number] | null,
  dati: string | null,
): Modifica | null {
  const [da, a] = selezione;
  if (tipo.startsWith("insert")) {
    const inserito = tipo === "insertLineBreak" || tipo === "insertParagraph" ? "\n" : a_capo(dati ?? "");
    // The engine's range is where a drop or a replacement goes; for typing it is not always the
    // selection's (WebKit gives the start of the text node).
    const altrove = tipo === "insertFromDrop" || tipo === "insertReplacementText";
    const [x, y] = (altrove && bersaglio) || selezione;
    if (x === y && inserito === "") return null;
    return { da: x, a: y, inserito };
  }
  if (!tipo.startsWith("delete")) return null;
  if (da !== a) return { da, a, inserito: "" };
  const indietro = tipo.includes("Backward");
  // The engine's range, for a word or a line, when it reaches the caret (across pieces WebKit
  // may give one ending at a piece's start instead).
  if (bersaglio && bersaglio[0] !== bersaglio[1] && bersaglio[indietro ? 1 : 0] === da) {
    return { da: bersaglio[0], a: bersaglio[1], inserito: "" };
  }
  if (tipo === "deleteContentBackward" || tipo === "deleteContentForward") {
    if (indietro) return da === 0 ? null : { da: da - lunghezzaPrima(testo, da), a: da, inserito: "" };
    return da === testo.length ? null : { da, a: da + lunghezzaDopo(testo, da), inserito: "" };
  }
  if (tipo.startsWith("deleteWord")) {
    if (indietro) {
      const m = /\S+\s*$|\s+$/u.exec(testo.slice(Math.max(0, da - 200), da));
      return m ? { da: da - m[0].length, a: da, inserito: "" } : null;
    }
    const m = /^\s*\S+|^\s+/u.exec(testo.slice(da, da + 200));
    return m ? { da, a: da + m[0].length, inserito: "" } : null;
  }
  // The rest of the line, backward or forward.
  if (indietro) {
    const inizio = testo.lastIndexOf("\n", da - 1) + 1;
    return inizio === da ? null : { da: inizio, a: da, inserito: "" };
  }
  const fine = testo.indexOf("\n", da);
  const a_ = fine < 0 ? testo.length : fine;
  return a_ === da ? null : { da, a: a_, inserito: "" };
}

// Line ends as the editor keeps them.
export function a_capo(testo: string): string {
  return testo.replace(/\r\n?/g, "\n");
}

const alto = (c: number) => c >= 0xd800 && c <= 0xdbff;
const basso = (c: number) => c >= 0xdc00 && c <= 0xdfff;

// One character before / after `i`: a surrogate pair is one.
function lunghezzaPrima(testo: string, i: number): number {
  return i >= 2 && basso(testo.charCodeAt(i - 1)) && alto(testo.charCodeAt(i - 2)) ? 2 : 1;
}
function lunghezzaDopo(testo: string, i: number): number {
  return i + 1 < testo.length && alto(testo.charCodeAt(i)) && basso(testo.charCodeAt(i + 1)) ? 2 : 1;
}

export type Ascoltatori = {
  // The whole new text after an edit of the user's.
  cambia: (testo: string) => void;
  // The selected characters, at every change of the selection.
  seleziona: (testo: string) => void;
};

// Edits coalesced into one undo step while they come within this time of each other, are of one
// kind (typing, deleting) and touch each other.
const PAUSA_ANNULLA_MS = 1000;
const PASSI_ANNULLA = 100;

// An undo step as the change it made, not the text before it (a text of megabytes would be kept
// whole at every step): at `da`, `tolto` was replaced by `messo`; the selection was `selezione`.
type Passo = { da: number; tolto: string; messo: string; selezione: [number, number] };

export class PezziEditor {
  readonly radice: HTMLElement;
  testo = "";
  private pezzi: Pezzo[] = [];
  private readonly pieni = new Set<Pezzo>();
  private readonly diPezzo = new WeakMap<Node, Pezzo>();
  private readonly taglia: number;
  private ascoltatori: Ascoltatori | null = null;
  private ultimaSelezione: [number, number] | null = null;
  private annulla: Passo[] = [];
  private ripeti: Passo[] = [];
  private ultimoTipo = "";
  private ultimoTempo = 0;
  private readonly togli: (() => void)[] = [];
  // The estimate of a piece's height not shown yet: its lines, each of `caratteriPerRiga`
  // characters at most, times `altezzaRiga`; both measured on the pieces first shown.
  private caratteriPerRiga = 100;
  private altezzaRiga = 20;
  private misurato = false;
  private margineAtteso: ReturnType<typeof setTimeout> | null = null;

  constructor(radice: HTMLElement, testo: string, taglia = CARATTERI_PER_PEZZO) {
    this.radice = radice;
    this.taglia = taglia;
    radice.replaceChildren();
    const stile = radice.ownerDocument.defaultView?.getComputedStyle(radice);
    const riga = parseFloat(stile?.lineHeight ?? "");
    const carattere = parseFloat(stile?.fontSize ?? "");
    if (riga > 0) this.altezzaRiga = riga;
    else if (carattere > 0) this.altezzaRiga = carattere * 1.25;
    if (carattere > 0 && radice.clientWidth > 0) {
      this.caratteriPerRiga = Math.max(20, radice.clientWidth / (carattere * 0.5));
    }
    this.sostituisci(0, 0, testo);
    // The whole text, read as a text area's (the page holds only the pieces shown).
    Object.defineProperty(radice, "value", { get: () => this.testo, configurable: true });
  }

  // Listens to the user's edits, selections and scrolling; `stacca` stops it.
  attacca(ascoltatori: Ascoltatori) {
    this.ascoltatori = ascoltatori;
    const su = <K extends keyof HTMLElementEventMap>(tipo: K, f: (e: HTMLElementEventMap[K]) => void) => {
      this.radice.addEventListener(tipo, f);
      this.togli.push(() => this.radice.removeEventListener(tipo, f));
    };
    su("beforeinput", (e) => this.primaDellInput(e));
    su("input", () => this.dopoUnInputNonPreso());
    su("paste", (e) => {
      e.preventDefault();
      const sel = this.selezione();
      const dati = e.clipboardData?.getData("text/plain") ?? "";
      // Nothing as text (an image, files): the selection stays.
      if (sel && dati !== "") this.modifica({ da: sel[0], a: sel[1], inserito: a_capo(dati) }, "incolla");
    });
    // A selection is not dragged out of this editor: the engine would move it as the text of the
    // pieces shown (a selection may span empty ones) and drop it at a place read before its own
    // deletion, a few characters off. Text dropped from elsewhere still goes in.
    su("dragstart", (e) => e.preventDefault());
    su("copy", (e) => this.copia(e, false));
    su("cut", (e) => this.copia(e, true));
    su("keydown", (e) => this.tasto(e));
    su("scroll", () => this.aggiorna());
    const cambioSelezione = () => this.selezioneCambiata();
    document.addEventListener("selectionchange", cambioSelezione);
    this.togli.push(() => document.removeEventListener("selectionchange", cambioSelezione));
    if (typeof ResizeObserver === "function") {
      const osserva = new ResizeObserver(() => this.aggiorna());
      osserva.observe(this.radice);
      this.togli.push(() => osserva.disconnect());
    }
  }

  stacca() {
    for (const f of this.togli.splice(0)) f();
    if (this.margineAtteso !== null) clearTimeout(this.margineAtteso);
    this.margineAtteso = null;
    this.ascoltatori = null;
  }

  // Makes the editor hold `nuovo`, rewriting only the pieces between the common start and end.
  imposta(nuovo: string) {
    const vecchio = this.testo;
    if (nuovo === vecchio) return;
    const minimo = Math.min(vecchio.length, nuovo.length);
    let da = 0;
    while (da < minimo && vecchio.charCodeAt(da) === nuovo.charCodeAt(da)) ++da;
    let coda = 0;
    while (
      coda < minimo - da &&
      vecchio.charCodeAt(vecchio.length - 1 - coda) === nuovo.charCodeAt(nuovo.length - 1 - coda)
    ) {
      ++coda;
    }
    this.sostituisci(da, vecchio.length - coda, nuovo.slice(da, nuovo.length - coda));
    this.annulla = [];
    this.ripeti = [];
    this.aggiorna();
  }

  // The offset in the text of a point of the page (node, offset) inside the editor; null outside.
  posizioneDi(nodo: Node, offset: number): number | null {
    if (nodo === this.radice) {
      return offset >= this.pezzi.length ? this.testo.length : this.pezzi[offset].inizio;
    }
    const pezzo = this.pezzoDi(nodo);
    if (!pezzo) return null;
    if (nodo === pezzo.nodo) return pezzo.inizio + Math.min(offset, pezzo.testo.length);
    if (nodo === pezzo.el) {
      const dopoIlTesto = pezzo.pieno && offset > Array.prototype.indexOf.call(pezzo.el.childNodes, pezzo.nodo);
      return pezzo.inizio + (dopoIlTesto ? pezzo.testo.length : 0);
    }
    // Anything else inside a piece (only the closing <br>): after its text.
    return pezzo.inizio + pezzo.testo.length;
  }

  // The selection as offsets [start, end), null when it is not in the editor.
  selezione(): [number, number] | null {
    const sel = this.radice.ownerDocument.getSelection();
    if (!sel || sel.rangeCount === 0) return null;
    const r = sel.getRangeAt(0);
    const da = this.posizioneDi(r.startContainer, r.startOffset);
    const a = this.posizioneDi(r.endContainer, r.endOffset);
    if (da === null || a === null) return null;
    return da <= a ? [da, a] : [a, da];
  }

  // The page's point for an offset: in the piece that starts at or before it, the last such (its
  // text put in the page if it was not).
  puntoDi(posizione: number): [Node, number] {
    const pezzo = this.pezzi[this.indiceDi(posizione)];
    this.riempi(pezzo);
    if (pezzo.testo === "") return [pezzo.el, 0];
    return [pezzo.nodo!, posizione - pezzo.inizio];
  }

  // Selects from `da` to `a` (`a` the end that moves) and, unless told not to, brings `a` into
  // sight.
  selezionaIntervallo(da: number, a: number, mostra = true) {
    const sel = this.radice.ownerDocument.getSelection();
    if (!sel) return;
    const [n1, o1] = this.puntoDi(da);
    const [n2, o2] = this.puntoDi(a);
    sel.setBaseAndExtent(n1, o1, n2, o2);
    if (!mostra) return;
    if (a === 0) this.radice.scrollTop = 0;
    else this.mostra(n2, o2);
  }

  // The elements of the pieces, in order.
  get elementi(): HTMLElement[] {
    return this.pezzi.map((p) => p.el);
  }

  // Puts into the page the text of the pieces in sight, and in a task after it of those around it
  // (one editor's height above and below), and takes it out of those far from it, keeping the part
  // in sight where it was. Pieces holding an end of the selection keep their text. Nothing while
  // the editor is not laid out (hidden): every piece would seem in sight.
  aggiorna(margine = 0) {
    if (this.pezzi.length === 0 || !this.radice.isConnected || this.radice.getClientRects().length === 0) return;
    const alto = this.radice.clientHeight || 240;
    const cima = this.radice.scrollTop;
    const ancora = this.pezzi[this.primoSotto(cima)];
    const primaAncora = ancora.el.offsetTop;
    // From the piece that reaches into the range, or just touches it.
    for (let k = this.primoSotto(cima - margine * alto - 1); k < this.pezzi.length; ++k) {
      const p = this.pezzi[k];
      if (p.el.offsetTop >= cima + (1 + margine) * alto) break;
      this.riempi(p);
    }
    if (!this.misurato) this.misura();
    const tenuti = this.tenuti();
    for (const p of [...this.pieni]) {
      const y = p.el.offsetTop;
      if (tenuti.has(p) || (y + p.el.offsetHeight > cima - 3 * alto && y < cima + 4 * alto)) continue;
      this.svuota(p);
    }
    const spostamento = ancora.el.offsetTop - primaAncora;
    if (spostamento !== 0) this.radice.scrollTop = cima + spostamento;
    if (margine === 0 && this.margineAtteso === null) {
      this.margineAtteso = setTimeout(() => {
        this.margineAtteso = null;
        this.aggiorna(1);
      }, 0);
    }
  }

  // The first piece whose bottom is below `y` (the pieces' tops from the editor's, which is their
  // offset parent), the last when none.
  private primoSotto(y: number): number {
    let basso_ = 0;
    let alto_ = this.pezzi.length - 1;
    while (basso_ < alto_) {
      const m = (basso_ + alto_) >> 1;
      const el = this.pezzi[m].el;
      if (el.offsetTop + el.offsetHeight > y) alto_ = m;
      else basso_ = m + 1;
    }
    return basso_;
  }

  // From the pieces shown, the characters a line takes and a line's height, for the estimates.
  private misura() {
    let caratteri = 0;
    let righe = 0;
    let altezza = 0;
    for (const p of this.pieni) {
      const h = p.el.offsetHeight;
      if (h <= 0 || p.testo.length < 200) continue;
      altezza += h;
      caratteri += p.testo.length;
      righe += p.testo.split("\n").length - (p.testo.endsWith("\n") ? 1 : 0);
    }
    if (altezza <= 0) return;
    this.misurato = true;
    const righeViste = altezza / this.altezzaRiga;
    // The wrapped lines beyond one per line break, spread over the characters.
    if (righeViste > righe) this.caratteriPerRiga = Math.max(20, caratteri / (righeViste - righe / 2));
    for (const p of this.pezzi) if (!p.pieno && p.altezza === null) p.el.style.height = `${this.stima(p.testo)}px`;
  }

  private stima(testo: string): number {
    let righe = 0;
    for (let da = 0; da <= testo.length; ) {
      const a = testo.indexOf("\n", da);
      const fine = a < 0 ? testo.length : a;
      righe += Math.max(1, Math.ceil((fine - da) / this.caratteriPerRiga));
      if (a < 0) break;
      da = a + 1;
    }
    if (testo.endsWith("\n")) --righe;
    return Math.max(1, righe) * this.altezzaRiga;
  }

  private pezzoDi(nodo: Node): Pezzo | undefined {
    let el: Node | null = nodo;
    while (el && el.parentNode !== this.radice) el = el.parentNode;
    return el ? this.diPezzo.get(el) : undefined;
  }

  // The pieces that hold an end of the selection.
  private tenuti(): Set<Pezzo> {
    const tenuti = new Set<Pezzo>();
    const sel = this.radice.ownerDocument.getSelection();
    for (const nodo of [sel?.anchorNode, sel?.focusNode]) {
      const p = nodo ? this.pezzoDi(nodo) : undefined;
      if (p) tenuti.add(p);
    }
    return tenuti;
  }

  private riempi(p: Pezzo) {
    if (p.pieno) return;
    p.pieno = true;
    this.pieni.add(p);
    p.el.style.height = "";
    p.nodo = this.radice.ownerDocument.createTextNode(p.testo);
    p.el.append(p.nodo);
    if (p.testo === "") p.el.append(this.radice.ownerDocument.createElement("br"));
  }

  private svuota(p: Pezzo) {
    if (!p.pieno) return;
    p.altezza = p.el.offsetHeight;
    p.pieno = false;
    this.pieni.delete(p);
    p.el.style.height = `${p.altezza}px`;
    p.el.replaceChildren();
    p.nodo = null;
  }

  private indiceDi(posizione: number): number {
    let basso_ = 0;
    let alto_ = this.pezzi.length - 1;
    while (basso_ < alto_) {
      const m = (basso_ + alto_ + 1) >> 1;
      if (this.pezzi[m].inizio <= posizione) basso_ = m;
      else alto_ = m - 1;
    }
    return basso_;
  }

  // Replaces [da, a) of the text with `inserito`: the pieces from the one holding `da` to the one
  // holding `a` are cut again; a single piece that stays one keeps its element.
  private sostituisci(da: number, a: number, inserito: string) {
    const nuovoTesto = this.testo.slice(0, da) + inserito + this.testo.slice(a);
    if (this.pezzi.length === 0) {
      this.testo = nuovoTesto;
      this.pezzi = tagliaTesto(nuovoTesto, true, this.taglia).map((t) => this.nuovoPezzo(t));
      let inizio = 0;
      for (const p of this.pezzi) {
        p.inizio = inizio;
        inizio += p.testo.length;
      }
      this.radice.append(...this.pezzi.map((p) => p.el));
      return;
    }
    const i = this.indiceDi(da);
    const j = this.indiceDi(a);
    const primo = this.pezzi[i];
    const ultimo = this.pezzi[j];
    const unito = primo.testo.slice(0, da - primo.inizio) + inserito + ultimo.testo.slice(a - ultimo.inizio);
    const testi = ritaglia(unito, j === this.pezzi.length - 1, this.taglia);
    this.testo = nuovoTesto;
    if (i === j && testi.length === 1) {
      this.riscrivi(primo, testi[0]);
    } else {
      // Not shown yet: the caller shows those in sight (a paste of megabytes makes hundreds).
      const nuovi = testi.map((t) => this.nuovoPezzo(t));
      const dopo = this.pezzi[j + 1]?.el ?? null;
      for (let k = i; k <= j; ++k) {
        this.pieni.delete(this.pezzi[k]);
        this.pezzi[k].el.remove();
      }
      for (const p of nuovi) this.radice.insertBefore(p.el, dopo);
      this.pezzi.splice(i, j - i + 1, ...nuovi);
    }
    let inizio = i === 0 ? 0 : this.pezzi[i - 1].inizio + this.pezzi[i - 1].testo.length;
    for (let k = i; k < this.pezzi.length; ++k) {
      this.pezzi[k].inizio = inizio;
      inizio += this.pezzi[k].testo.length;
    }
  }

  private nuovoPezzo(testo: string): Pezzo {
    const el = this.radice.ownerDocument.createElement("div");
    el.className = "pezzo-editor";
    const pezzo: Pezzo = { el, nodo: null, testo, inizio: 0, pieno: false, altezza: null };
    el.style.height = `${this.stima(testo)}px`;
    this.diPezzo.set(el, pezzo);
    return pezzo;
  }

  private riscrivi(pezzo: Pezzo, testo: string) {
    pezzo.testo = testo;
    if (pezzo.nodo) pezzo.nodo.data = testo;
    pezzo.altezza = null;
    if (!pezzo.pieno) {
      pezzo.el.style.height = `${this.stima(testo)}px`;
      return;
    }
    const br = pezzo.el.querySelector("br");
    if (testo === "" && !br) pezzo.el.append(this.radice.ownerDocument.createElement("br"));
    else if (testo !== "" && br) br.remove();
  }

  // An edit of the user's: applied to the text and the pieces, the caret after it, the new text
  // sent on. `tipo` groups edits into undo steps.
  modifica(m: Modifica, tipo: string) {
    const sel = this.selezione() ?? [m.da, m.a];
    const ora = Date.now();
    const tolto = this.testo.slice(m.da, m.a);
    const ultimo = this.annulla.at(-1);
    const insieme =
      ultimo !== undefined &&
      tipo === this.ultimoTipo &&
      tipo !== "incolla" &&
      tipo !== "taglia" &&
      ora - this.ultimoTempo <= PAUSA_ANNULLA_MS;
    if (insieme && tolto === "" && m.da === ultimo.da + ultimo.messo.length) {
      ultimo.messo += m.inserito;
    } else if (insieme && m.inserito === "" && ultimo.messo === "" && m.a === ultimo.da) {
      ultimo.da = m.da;
      ultimo.tolto = tolto + ultimo.tolto;
    } else if (insieme && m.inserito === "" && ultimo.messo === "" && m.da === ultimo.da) {
      ultimo.tolto += tolto;
    } else {
      this.annulla.push({ da: m.da, tolto, messo: m.inserito, selezione: sel });
      if (this.annulla.length > PASSI_ANNULLA) this.annulla.shift();
    }
    this.ripeti = [];
    this.ultimoTipo = tipo;
    this.ultimoTempo = ora;
    this.sostituisci(m.da, m.a, m.inserito);
    const dopo = m.da + m.inserito.length;
    this.selezionaIntervallo(dopo, dopo);
    this.aggiorna();
    this.ascoltatori?.cambia(this.testo);
  }

  private primaDellInput(e: InputEvent) {
    // The engine has no undo steps of its own here: undo and redo (keys below, or the engine's
    // menu) are the code's.
    e.preventDefault();
    if (e.inputType === "historyUndo" || e.inputType === "historyRedo") {
      this.annullaORipeti(e.inputType === "historyUndo");
      return;
    }
    const sel = this.selezione();
    if (!sel) return;
    let bersaglio: [number, number] | null = null;
    const intervalli = typeof e.getTargetRanges === "function" ? e.getTargetRanges() : [];
    if (intervalli.length > 0) {
      const r = intervalli[0];
      const x = this.posizioneDi(r.startContainer, r.startOffset);
      const y = this.posizioneDi(r.endContainer, r.endOffset);
      if (x !== null && y !== null) bersaglio = x <= y ? [x, y] : [y, x];
    }
    const dati = e.data ?? e.dataTransfer?.getData("text/plain") ?? null;
    const m = modificaPer(e.inputType, this.testo, sel, bersaglio, dati);
    if (m) this.modifica(m, e.inputType.startsWith("delete") ? "cancella" : "scrivi");
  }

  // An edit the engine made without asking first (an input method's composition): the text is
  // read back (from the page for the pieces shown) and the pieces are cut again from it.
  private dopoUnInputNonPreso() {
    let letto = "";
    for (const figlio of Array.from(this.radice.childNodes)) {
      const p = this.diPezzo.get(figlio);
      letto += p && !p.pieno ? p.testo : testoDiNodo(figlio);
    }
    const sel = this.selezione();
    this.annulla = [];
    this.ripeti = [];
    this.pezzi = [];
    this.pieni.clear();
    this.radice.replaceChildren();
    this.testo = "";
    this.sostituisci(0, 0, letto);
    const dove = Math.min(sel?.[1] ?? 0, letto.length);
    this.selezionaIntervallo(dove, dove);
    this.aggiorna();
    this.ascoltatori?.cambia(this.testo);
  }

  private copia(e: ClipboardEvent, taglia: boolean) {
    const sel = this.selezione();
    if (!sel || !e.clipboardData) return;
    e.preventDefault();
    if (sel[0] === sel[1]) return;
    e.clipboardData.setData("text/plain", this.testo.slice(sel[0], sel[1]));
    if (taglia) this.modifica({ da: sel[0], a: sel[1], inserito: "" }, "taglia");
  }

  private tasto(e: KeyboardEvent) {
    const comando = (e.ctrlKey || e.metaKey) && !e.altKey;
    const k = e.key.toLowerCase();
    if (!comando) {
      // The engine moves the caret itself: the pieces next to it must hold their text.
      if (k.startsWith("arrow") || k.startsWith("page") || k === "home" || k === "end") this.riempiAttorno();
      return;
    }
    if (k === "a") {
      e.preventDefault();
      this.selezionaIntervallo(0, this.testo.length, false);
      return;
    }
    if (k === "home" || k === "end") {
      e.preventDefault();
      const dove = k === "home" ? 0 : this.testo.length;
      const sel = this.selezione();
      const fermo = sel ? (this.daAncora() ?? sel[0]) : dove;
      this.selezionaIntervallo(e.shiftKey ? fermo : dove, dove);
      this.aggiorna();
      return;
    }
    const indietro = k === "z" && !e.shiftKey;
    const avanti = (k === "z" && e.shiftKey) || k === "y";
    if (!indietro && !avanti) return;
    e.preventDefault();
    this.annullaORipeti(indietro);
  }

  private annullaORipeti(indietro: boolean) {
    const passo = (indietro ? this.annulla : this.ripeti).pop();
    if (!passo) return;
    (indietro ? this.ripeti : this.annulla).push(passo);
    this.ultimoTipo = "";
    if (indietro) {
      this.sostituisci(passo.da, passo.da + passo.messo.length, passo.tolto);
      this.selezionaIntervallo(...passo.selezione);
    } else {
      this.sostituisci(passo.da, passo.da + passo.tolto.length, passo.messo);
      const dopo = passo.da + passo.messo.length;
      this.selezionaIntervallo(dopo, dopo);
    }
    this.aggiorna();
    this.ascoltatori?.cambia(this.testo);
  }

  // The selection's fixed end (where it was started), as an offset.
  private daAncora(): number | null {
    const sel = this.radice.ownerDocument.getSelection();
    return sel?.anchorNode ? this.posizioneDi(sel.anchorNode, sel.anchorOffset) : null;
  }

  private riempiAttorno() {
    const sel = this.radice.ownerDocument.getSelection();
    const p = sel?.focusNode ? this.pezzoDi(sel.focusNode) : undefined;
    if (!p) return;
    const k = this.pezzi.indexOf(p);
    for (let i = Math.max(0, k - 1); i <= Math.min(this.pezzi.length - 1, k + 1); ++i) this.riempi(this.pezzi[i]);
  }

  private selezioneCambiata() {
    const sel = this.selezione();
    if (!sel) return;
    const prima = this.ultimaSelezione;
    if (prima && prima[0] === sel[0] && prima[1] === sel[1]) return;
    this.ultimaSelezione = sel;
    this.ascoltatori?.seleziona(this.testo.slice(sel[0], sel[1]));
  }

  // Scrolls the editor so that the point is in sight (the engine does not for a selection set by
  // code).
  private mostra(nodo: Node, offset: number) {
    const documento = this.radice.ownerDocument;
    const r = documento.createRange();
    r.setStart(nodo, offset);
    r.collapse(true);
    const rect = typeof r.getBoundingClientRect === "function" ? r.getBoundingClientRect() : null;
    const area = this.radice.getBoundingClientRect();
    if (!rect || (rect.top === 0 && rect.bottom === 0)) {
      const el = nodo.nodeType === Node.ELEMENT_NODE ? (nodo as Element) : nodo.parentElement;
      if (el && el !== this.radice && typeof el.scrollIntoView === "function") el.scrollIntoView({ block: "nearest" });
      return;
    }
    const margine = 8;
    if (rect.top < area.top + margine) this.radice.scrollTop -= area.top + margine - rect.top;
    else if (rect.bottom > area.bottom - margine) this.radice.scrollTop += rect.bottom - (area.bottom - margine);
  }
}

// The text of a node as the editor reads it: text as it is, a <br> as a line break, and a block
// that is not a piece (an engine's own) as its text and a line break.
function testoDiNodo(nodo: Node): string {
  if (nodo.nodeType === Node.TEXT_NODE) return (nodo as Text).data;
  if (nodo.nodeName === "BR") {
    // The closing <br> of the empty last piece is no line.
    const el = nodo.parentElement;
    return el && el.classList.contains("pezzo-editor") && el.lastChild === nodo && el.textContent === "" ? "" : "\n";
  }
  let testo = "";
  for (const figlio of Array.from(nodo.childNodes)) testo += testoDiNodo(figlio);
  return testo;
}
