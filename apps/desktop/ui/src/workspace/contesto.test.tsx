import { act, render } from "@testing-library/react";
import { describe, expect, it } from "vitest";

import { I18nProvider } from "../i18n/I18nProvider";
import { statoCon } from "../prova/cambi";
import { ambienteDiProva } from "../prova/ambiente";
import { useStatoWorkspace, useWorkspace, WorkspaceProvider, type ValoreWorkspace } from "./contesto";
import { stessiCampi } from "./deposito";
import { vuoto } from "./derivati";
import { installaPonte } from "./ponteFintoWorkspace";
import type { Azione, StatoWorkspace } from "./stato";
import { ingressoCancello } from "./uscite/cancello";

ambienteDiProva();

const INIZIALE = statoCon({
  documento: { originalText: "Scrive a@b.it" },
  protezione: { protectedText: "Scrive [EMAIL_1]", sessionId: "s1" },
  controllo: { statoControllo: "in-corso" },
  messaggi: { notice: "Copiato" },
  coda: { voci: [{ percorso: "/tmp/a.txt", nome: "a.txt", stato: "in-analisi" }] },
});

type Caso = {
  nome: string;
  selettore: (stato: StatoWorkspace) => unknown;
  uguale?: (prima: never, dopo: never) => boolean;
  azione: Azione;
  rilegge: boolean;
};

const casi: Caso[] = [
  {
    nome: "the queue's reader, at an edit of the text",
    selettore: (s) => s.coda.voci,
    azione: { tipo: "testoModificato", testo: "Altro" },
    rilegge: false,
  },
  {
    nome: "the queue's reader, at its entry analysed",
    selettore: (s) => s.coda.voci,
    azione: { tipo: "voceAggiornata", percorso: "/tmp/a.txt", campi: { stato: "analizzato", quanti: 1 } },
    rilegge: true,
  },
  {
    nome: "the text's reader, at an edit",
    selettore: (s) => s.documento.originalText,
    azione: { tipo: "testoModificato", testo: "Altro" },
    rilegge: true,
  },
  {
    nome: "the text's reader, at a selection in it",
    selettore: (s) => s.documento.originalText,
    azione: { tipo: "selezione", testo: "Scrive" },
    rilegge: false,
  },
  {
    nome: "a reader of the whole analysis, at a drawer opened",
    selettore: (s) => s.analisi,
    azione: { tipo: "cassettoElementi", aperto: true },
    rilegge: false,
  },
  {
    nome: "a reader of the whole analysis, at a finding selected",
    selettore: (s) => s.analisi,
    azione: { tipo: "selezionaEntita", id: "e1" },
    rilegge: true,
  },
  {
    nome: "a reader of whether the text is blank, at an edit that leaves it written",
    selettore: (s) => vuoto(s.documento.originalText),
    azione: { tipo: "testoModificato", testo: "Scrive a@b.it e altro" },
    rilegge: false,
  },
  {
    nome: "the gate's reader, at a notice",
    selettore: ingressoCancello,
    uguale: stessiCampi,
    azione: { tipo: "avviso", testo: "Esportato" },
    rilegge: false,
  },
  {
    nome: "the gate's reader, at the final check failing",
    selettore: ingressoCancello,
    uguale: stessiCampi,
    azione: { tipo: "controlloFallito", perTesto: "Scrive [EMAIL_1]" },
    rilegge: true,
  },
  {
    nome: "the notice's reader, at the same notice again",
    selettore: (s) => s.messaggi.notice,
    azione: { tipo: "avviso", testo: "Copiato" },
    rilegge: false,
  },
];

// A component reads one thing of the state and counts its renders; a second one, reading
// nothing, holds the dispatcher.
function monta(selettore: Caso["selettore"], uguale?: Caso["uguale"]) {
  const conteggio = { letture: 0, maniglia: 0 };
  let valore: ValoreWorkspace | null = null;
  function Lettore() {
    useStatoWorkspace(selettore, uguale as ((a: unknown, b: unknown) => boolean) | undefined);
    conteggio.letture += 1;
    return null;
  }
  function Maniglia() {
    valore = useWorkspace();
    conteggio.maniglia += 1;
    return null;
  }
  render(
    <I18nProvider>
      <WorkspaceProvider iniziale={INIZIALE}>
        <Lettore />
        <Maniglia />
      </WorkspaceProvider>
    </I18nProvider>,
  );
  return { conteggio, invia: (azione: Azione) => act(() => valore!.invia(azione)) };
}

describe("a component re-renders only for what it reads", () => {
  it.each(casi)("$nome", async ({ selettore, uguale, azione, rilegge }) => {
    installaPonte({ list_dictionaries: () => [], list_vocabulary: () => ({ schema_version: 1, voci: [] }) });
    const { conteggio, invia } = monta(selettore, uguale);
    // The start-up reads land in their own slice first.
    await act(async () => {});
    const prima = { ...conteggio };
    invia(azione);
    expect(conteggio.letture - prima.letture).toBe(rilegge ? 1 : 0);
    expect(conteggio.maniglia).toBe(prima.maniglia);
  });
});
