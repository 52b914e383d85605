import { fireEvent, render, screen } from "@testing-library/react";
import { useState, type ReactNode } from "react";
import { describe, expect, it } from "vitest";

import { I18nProvider } from "./i18n/I18nProvider";
import { ambienteDiProva } from "./prova/ambiente";
import { CassettoRipristino } from "./ripristino/CassettoRipristino";
import { Modale } from "./schermate/Modale";
import { CassettoScansionati } from "./workspace/coda/CassettoScansionati";

ambienteDiProva();

type Dialogo = (aperto: boolean, chiudi: () => void) => ReactNode;

// A page with the button that opens the dialog and a control after it, as the workspace has.
function Pagina({ dialogo }: { dialogo: Dialogo }) {
  const [aperto, impostaAperto] = useState(false);
  return (
    <>
      <button type="button" onClick={() => impostaAperto(true)}>
        Apri
      </button>
      <button type="button">Dopo</button>
      {dialogo(aperto, () => impostaAperto(false))}
    </>
  );
}

const CASI: { nome: string; dialogo: Dialogo; primo: string }[] = [
  {
    nome: "the scanned-items drawer",
    dialogo: (aperto, chiudi) => (
      <CassettoScansionati
        aperto={aperto}
        onChiudi={chiudi}
        entities={[]}
        leakScanResult={null}
        selectedEntityId={null}
        vocabulary={[]}
        onAggiorna={() => {}}
        onSeleziona={() => {}}
        onAggiungiVocabolario={() => {}}
      />
    ),
    primo: "Chiudi",
  },
  {
    nome: "the restore drawer",
    dialogo: (aperto, chiudi) => <CassettoRipristino aperto={aperto} sessionId="s1" mappingCifrato={null} onChiudi={chiudi} />,
    primo: "ripristino-ingresso",
  },
  {
    nome: "a modal dialog",
    dialogo: (aperto, chiudi) =>
      aperto && (
        <Modale titolo="Nuovo termine" onChiudi={chiudi}>
          <input aria-label="Termine" />
          <button type="button" onClick={chiudi}>
            Annulla
          </button>
        </Modale>
      ),
    primo: "Termine",
  },
];

function apri(dialogo: Dialogo) {
  const radice = document.body.appendChild(document.createElement("div"));
  radice.id = "root";
  render(
    <I18nProvider>
      <Pagina dialogo={dialogo} />
    </I18nProvider>,
    { container: radice },
  );
  const apriBottone = screen.getByRole("button", { name: "Apri" });
  apriBottone.focus();
  fireEvent.click(apriBottone);
  return { apriBottone, radice };
}

const tab = (shiftKey = false) => fireEvent.keyDown(document.activeElement ?? document.body, { key: "Tab", shiftKey });

describe("a drawer or dialog and the keyboard", () => {
  for (const c of CASI) {
    it(`${c.nome}: takes the focus, keeps it inside, closes on Escape and gives it back`, () => {
      const { apriBottone, radice } = apri(c.dialogo);
      const dialogo = screen.getByRole("dialog");
      const attivo = document.activeElement as HTMLElement;
      expect(dialogo.contains(attivo)).toBe(true);
      expect(attivo.getAttribute("aria-label") ?? attivo.id).toBe(c.primo);
      // Shift+Tab from the first control goes to the last, Tab from the last back to the first.
      const controlli = [...dialogo.querySelectorAll<HTMLElement>("button, input, textarea, select")].filter(
        (e) => !(e as HTMLButtonElement).disabled,
      );
      const [primo, ultimo] = [controlli[0]!, controlli[controlli.length - 1]!];
      expect(primo).not.toBe(ultimo);
      primo.focus();
      tab(true);
      expect(document.activeElement).toBe(ultimo);
      tab();
      expect(document.activeElement).toBe(primo);
      fireEvent.keyDown(document.activeElement!, { key: "Escape" });
      expect(screen.queryByRole("dialog")).toBeNull();
      expect(radice.inert).not.toBe(true);
      expect(document.activeElement).toBe(apriBottone);
      radice.remove();
    });
  }

  it("closes only the dialog on top, then the one under it", () => {
    const { apriBottone, radice } = apri((aperto, chiudi) => (
      <>
        <CassettoRipristino aperto={aperto} sessionId="s1" mappingCifrato={null} onChiudi={chiudi} />
        {aperto && <Sopra />}
      </>
    ));
    expect(screen.getAllByRole("dialog")).toHaveLength(2);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.getAllByRole("dialog")).toHaveLength(1);
    expect(screen.getByRole("dialog").className).toBe("ripristino-cassetto");
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(apriBottone);
    radice.remove();
  });
});

// A modal opened over the drawer, with its own cancel.
function Sopra() {
  const [aperto, impostaAperto] = useState(true);
  return aperto ? (
    <Modale titolo="Sopra" onChiudi={() => impostaAperto(false)}>
      <button type="button">Annulla</button>
    </Modale>
  ) : null;
}
