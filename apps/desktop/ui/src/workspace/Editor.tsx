import { useLayoutEffect, useRef, useState } from "react";
import type { ClipboardEvent, MutableRefObject, SyntheticEvent } from "react";
import { flushSync } from "react-dom";

import { useT } from "../i18n/I18nProvider";
import { useStatoWorkspace, useWorkspace } from "./contesto";
import { PezziEditor, a_capo } from "./editorLungo";

// A paste of this many characters or more goes into the text at once, not through the engine's
// editing, which grows much faster than the text (megabytes took it many seconds); the engine's own
// undo does not cover such a paste. A shorter one is the engine's, as typing is.
export const INCOLLA_IN_BLOCCO = 10_000;

// A text of this many characters or more is edited in pieces (editorLungo.ts): a text area lays out
// all of its text at once, about 2 µs a character. Back to the text area only below half of it, so
// that typing around the size does not switch at every key.
export const EDITOR_LUNGO_DA = 50_000;

// Where the caret and the focus go when the editor changes from one kind to the other.
type Consegna = { da: number; a: number; fuoco: boolean } | null;

// The text editor: a plain text area, or for a long text the editor in pieces; the selection goes
// to `selectionText` as it is.
export function Editor() {
  const originalText = useStatoWorkspace((s) => s.documento.originalText);
  const [lungo, setLungo] = useState(originalText.length >= EDITOR_LUNGO_DA);
  const consegna = useRef<Consegna>(null);
  const serveLungo = lungo ? originalText.length >= EDITOR_LUNGO_DA / 2 : originalText.length >= EDITOR_LUNGO_DA;
  if (serveLungo !== lungo) setLungo(serveLungo);
  // Taken by the editor that mounts now; any other change of the text leaves it unused.
  useLayoutEffect(() => {
    consegna.current = null;
  });
  return serveLungo ? (
    <EditorLungo testo={originalText} consegna={consegna} />
  ) : (
    <AreaDiTesto testo={originalText} consegna={consegna} />
  );
}

type Proprieta = { testo: string; consegna: MutableRefObject<Consegna> };

function AreaDiTesto({ testo, consegna }: Proprieta) {
  const t = useT();
  const { invia, azioni } = useWorkspace();
  const ref = useRef<HTMLTextAreaElement>(null);
  // Set by a paste over the whole text, read by the change it makes.
  const sopraTutto = useRef(false);
  useLayoutEffect(() => {
    const c = consegna.current;
    const area = ref.current;
    if (!c || !area) return;
    if (c.fuoco) area.focus();
    area.setSelectionRange(Math.min(c.da, testo.length), Math.min(c.a, testo.length));
    // Only when this editor has just replaced the other.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  const seleziona = (evento: SyntheticEvent<HTMLTextAreaElement>) => {
    const area = evento.currentTarget;
    invia({ tipo: "selezione", testo: area.value.slice(area.selectionStart, area.selectionEnd) });
  };
  // The pasted text replaces the selection, its line ends as the engine writes them, and the
  // caret goes after it.
  const incolla = (evento: ClipboardEvent<HTMLTextAreaElement>) => {
    const incollato = evento.clipboardData.getData("text/plain");
    const area = evento.currentTarget;
    sopraTutto.current = area.value !== "" && area.selectionStart === 0 && area.selectionEnd === area.value.length;
    if (incollato.length < INCOLLA_IN_BLOCCO) return;
    evento.preventDefault();
    const inserito = a_capo(incollato);
    const da = area.selectionStart;
    const nuovo = area.value.slice(0, da) + inserito + area.value.slice(area.selectionEnd);
    consegna.current = { da: da + inserito.length, a: da + inserito.length, fuoco: true };
    const nuovoTesto = sopraTutto.current;
    sopraTutto.current = false;
    flushSync(() => azioni.modificaTesto(nuovo, { nuovo: nuovoTesto }));
    if (area.isConnected) area.setSelectionRange(da + inserito.length, da + inserito.length);
  };
  return (
    <textarea
      ref={ref}
      className="editor-originale"
      aria-label={t.workspace.originalTitle}
      placeholder={t.workspace.inputPlaceholder}
      value={testo}
      spellCheck={false}
      onChange={(evento) => {
        const area = evento.target;
        consegna.current = { da: area.selectionStart, a: area.selectionEnd, fuoco: true };
        const nuovo = sopraTutto.current;
        sopraTutto.current = false;
        azioni.modificaTesto(area.value, { nuovo });
      }}
      onSelect={seleziona}
      onPaste={incolla}
    />
  );
}

function EditorLungo({ testo, consegna }: Proprieta) {
  const t = useT();
  const { invia, azioni } = useWorkspace();
  const ref = useRef<HTMLDivElement>(null);
  const editor = useRef<PezziEditor | null>(null);
  // The latest callbacks, for the listeners attached once.
  const ascolta = useRef({ invia, azioni });
  ascolta.current = { invia, azioni };
  useLayoutEffect(() => {
    const e = new PezziEditor(ref.current!, testo);
    editor.current = e;
    e.attacca({
      cambia: (nuovo) => {
        const sel = e.selezione();
        if (sel) consegna.current = { da: sel[0], a: sel[1], fuoco: true };
        ascolta.current.azioni.modificaTesto(nuovo);
      },
      seleziona: (selezionato) => ascolta.current.invia({ tipo: "selezione", testo: selezionato }),
    });
    const c = consegna.current;
    if (c) {
      if (c.fuoco) ref.current!.focus({ preventScroll: true });
      e.selezionaIntervallo(Math.min(c.da, testo.length), Math.min(c.a, testo.length));
    }
    e.aggiorna();
    return () => {
      e.stacca();
      editor.current = null;
    };
    // The text that follows is set by the effect below.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  useLayoutEffect(() => {
    editor.current?.imposta(testo);
  }, [testo]);
  return (
    <div
      ref={ref}
      className="editor-originale editor-lungo"
      role="textbox"
      aria-multiline="true"
      aria-label={t.workspace.originalTitle}
      contentEditable="plaintext-only"
      suppressContentEditableWarning
      spellCheck={false}
      tabIndex={0}
    />
  );
}
