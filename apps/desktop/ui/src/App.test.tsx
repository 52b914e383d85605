import { act, cleanup, fireEvent, screen, within } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { App } from "./App";
import { CHIAVI } from "./memoriaLocale";
import { montaConFornitori } from "./prova/monta";
import { collegaPonte, scollegaPonte, type Chiamata } from "./prova/ponteFinto";
import { PASSI, Tutorial } from "./shell/Tutorial";

// The screens of the other views stand in as one line each: here only which one shows matters.
vi.mock("./schermate/Dizionari", () => ({ Dizionari: () => "schermata dizionari" }));
vi.mock("./schermate/Vocabolario", () => ({ Vocabolario: () => "schermata vocabolario" }));
vi.mock("./schermate/Impostazioni", () => ({ Impostazioni: () => "schermata impostazioni" }));
vi.mock("./workspace/Workspace", () => ({ Workspace: () => "schermata workspace" }));

let chiamate: Chiamata[];

function avvia() {
  chiamate = collegaPonte(
    { list_dictionaries: () => [], leggi_retention: () => ({ politica: { tipo: "giorni", giorni: 30 } }) },
    {
      openUrl: () => null,
      windowMinimise: () => null,
      windowToggleMaximise: () => null,
      windowClose: () => null,
      windowStartDrag: () => null,
    },
  );
  montaConFornitori(<App />);
}

const servizi = () => chiamate.filter((c) => c.canale === "servizi").map(({ cmd, args }) => ({ cmd, args }));
const vistaWorkspace = () => document.querySelector<HTMLElement>(".vista-workspace")!;
const evidenziate = () => [...document.querySelectorAll(".sidebar .voce-nav.attiva")].map((e) => e.textContent);
const titolo = () => screen.queryByRole("heading", { level: 1, name: "Come funziona" });
const apriMenuUtente = () => fireEvent.click(screen.getByRole("button", { name: "Menu utente" }));

beforeEach(() => {
  window.localStorage.clear();
  window.localStorage.setItem(CHIAVI.tutorialVisto, "1");
});

afterEach(() => {
  cleanup();
  scollegaPonte();
  vi.restoreAllMocks();
});

describe("the start", () => {
  it("opens the tutorial by itself at the first start only", () => {
    window.localStorage.clear();
    avvia();
    expect(titolo()).not.toBeNull();
    expect(window.localStorage.getItem(CHIAVI.tutorialVisto)).toBe("1");
    expect(vistaWorkspace().hidden).toBe(true);
    cleanup();

    avvia();
    expect(titolo()).toBeNull();
    expect(vistaWorkspace().hidden).toBe(false);
    expect(evidenziate()).toEqual(["Workspace"]);
  });

  it("opens the tutorial at the first start also under React's development checks", () => {
    window.localStorage.clear();
    collegaPonte({ list_dictionaries: () => [] });
    montaConFornitori(
      <StrictMode>
        <App />
      </StrictMode>,
    );
    expect(titolo()).not.toBeNull();
  });

  it.each([
    { caso: "reads and writes throw", rifiuta: ["getItem", "setItem"] as const },
    { caso: "writes throw", rifiuta: ["setItem"] as const },
  ])("does not open the tutorial when $caso", ({ rifiuta }) => {
    window.localStorage.clear();
    for (const metodo of rifiuta)
      vi.spyOn(Storage.prototype, metodo).mockImplementation(() => {
        throw new DOMException("accesso negato", "SecurityError");
      });
    avvia();
    expect(titolo()).toBeNull();
    expect(vistaWorkspace().hidden).toBe(false);
  });

  it("in English, the frame follows and the tutorial stays Italian", () => {
    window.localStorage.setItem(CHIAVI.lingua, "en");
    avvia();
    expect(screen.getByRole("button", { name: /^Extended glossary/ })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "User menu" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "How it works" }));
    expect(titolo()).not.toBeNull();
    expect(screen.getByText(PASSI[0].testo)).toBeTruthy();
    expect(screen.getAllByRole("button", { name: "Inizia a lavorare" })).toHaveLength(2);
  });
});

describe("the views", () => {
  it.each([
    { entrata: "Dizionari di settore", vista: "dictionaries", schermata: "schermata dizionari" },
    { entrata: "Vocabolario personale", vista: "vocabulary", schermata: "schermata vocabolario" },
  ])("the sidebar reaches $vista and highlights its entry", ({ entrata, schermata }) => {
    avvia();
    fireEvent.click(within(document.querySelector(".sidebar")!).getByRole("button", { name: entrata }));
    expect(screen.getByText(schermata)).toBeTruthy();
    expect(evidenziate()).toEqual([entrata]);
    expect(vistaWorkspace().hidden).toBe(true);
    expect(document.getElementById("sidebar-documenti")!.hidden).toBe(true);
  });

  it("the glossary button reaches the dictionaries", () => {
    avvia();
    fireEvent.click(screen.getByRole("button", { name: /^Glossario esteso/ }));
    expect(screen.getByText("schermata dizionari")).toBeTruthy();
  });

  it.each([
    { voce: "Impostazioni", schermata: "schermata impostazioni" },
    { voce: "Come funziona", schermata: "Come funziona" },
  ])("the user menu's $voce shows its view with no sidebar entry highlighted", ({ voce, schermata }) => {
    avvia();
    apriMenuUtente();
    fireEvent.click(screen.getByRole("menuitem", { name: voce }));
    expect(screen.queryByRole("menu")).toBeNull();
    expect(screen.getByText(schermata, { selector: "main, main *" })).toBeTruthy();
    expect(evidenziate()).toEqual([]);
  });

  it("keeps the workspace while another view shows", () => {
    avvia();
    const workspace = screen.getByText("schermata workspace");
    fireEvent.click(screen.getByRole("button", { name: "Vocabolario personale" }));
    expect(screen.getByText("schermata workspace")).toBe(workspace);
    expect(document.getElementById("sidebar-documenti")!.hidden).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Workspace" }));
    expect(screen.getByText("schermata workspace")).toBe(workspace);
    expect(document.getElementById("sidebar-documenti")!.hidden).toBe(false);
  });

  it("the tutorial's buttons go back to the workspace", () => {
    avvia();
    for (const indice of [0, 1]) {
      apriMenuUtente();
      fireEvent.click(screen.getByRole("menuitem", { name: "Come funziona" }));
      fireEvent.click(screen.getAllByRole("button", { name: "Inizia a lavorare" })[indice]);
      expect(titolo()).toBeNull();
      expect(vistaWorkspace().hidden).toBe(false);
    }
  });

  it("Privacy e consensi opens the privacy page and leaves the workspace shown", async () => {
    avvia();
    fireEvent.click(screen.getByRole("button", { name: "Vocabolario personale" }));
    apriMenuUtente();
    await act(async () => fireEvent.click(screen.getByRole("menuitem", { name: "Privacy e consensi" })));
    expect(servizi()).toEqual([{ cmd: "openUrl", args: { url: "https://mirvessa.it/privacy" } }]);
    expect(vistaWorkspace().hidden).toBe(false);
    expect(evidenziate()).toEqual(["Workspace"]);
  });

  it("Esci only closes the menu", async () => {
    avvia();
    apriMenuUtente();
    const voce = screen.getByRole("menuitem", { name: "Esci" });
    expect(voce.className).toContain("pericolo");
    await act(async () => fireEvent.click(voce));
    expect(screen.queryByRole("menu")).toBeNull();
    expect(servizi()).toEqual([]);
    expect(vistaWorkspace().hidden).toBe(false);
  });
});

describe("the top bar", () => {
  it("closes an open menu on a press outside it", () => {
    avvia();
    apriMenuUtente();
    expect(screen.getByRole("menu")).toBeTruthy();
    fireEvent.click(screen.getByTestId("strato-menu"));
    expect(screen.queryByRole("menu")).toBeNull();
    expect(screen.queryByTestId("strato-menu")).toBeNull();
  });

  it("switches the language from its menu", () => {
    avvia();
    const pulsante = screen.getByRole("button", { name: /Italiano \(IT\)/ });
    fireEvent.click(pulsante);
    expect(screen.getByRole("menuitemradio", { name: "Italiano (IT)" }).getAttribute("aria-checked")).toBe("true");
    fireEvent.click(screen.getByRole("menuitemradio", { name: "English (EN)" }));
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.documentElement.getAttribute("lang")).toBe("en");
    expect(screen.getByRole("button", { name: /English \(EN\)/ })).toBeTruthy();
    expect(screen.getByText("All features available")).toBeTruthy();
  });

  it("opens the vendor's home page from the wordmark", async () => {
    avvia();
    await act(async () => fireEvent.click(screen.getByTitle("https://mirvessa.it")));
    expect(servizi()).toEqual([{ cmd: "openUrl", args: { url: "https://mirvessa.it" } }]);
  });

  it("sets the theme preference from its three buttons", () => {
    avvia();
    expect(screen.getByRole("button", { name: "Tema automatico" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Tema scuro" }));
    expect(screen.getByRole("button", { name: "Tema scuro" }).getAttribute("aria-pressed")).toBe("true");
    expect(window.localStorage.getItem(CHIAVI.tema)).toBe("dark");
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
  });

  it("moves and maximises the window from its own surface only, and has the window buttons", async () => {
    avvia();
    const barra = document.querySelector(".top-bar")!;
    await act(async () => {
      fireEvent.mouseDown(barra, { button: 0, detail: 1 });
      fireEvent.mouseDown(barra, { button: 0, detail: 2 });
      fireEvent.mouseDown(barra, { button: 2, detail: 1 });
      fireEvent.mouseDown(barra.querySelector(".tagline")!, { button: 0, detail: 1 });
      for (const nome of ["Minimizza", "Massimizza o ripristina", "Chiudi"])
        fireEvent.click(screen.getByRole("button", { name: nome }));
    });
    expect(servizi().map((s) => s.cmd)).toEqual([
      "windowStartDrag",
      "windowToggleMaximise",
      "windowMinimise",
      "windowToggleMaximise",
      "windowClose",
    ]);
  });
});

describe("Tutorial", () => {
  it("shows the five steps with their pictures, and no button without onChiudi", () => {
    montaConFornitori(<Tutorial />);
    expect(screen.queryByRole("button")).toBeNull();
    const passi = screen.getAllByRole("listitem");
    expect(passi.map((p) => within(p).getByRole("heading", { level: 2 }).textContent)).toEqual([
      "Inserisci il testo o il documento",
      "Fai rilevare i dati",
      "Proteggi e copia",
      "Chiedi all'AI direttamente da qui",
      "Riporta i dati veri nella risposta",
    ]);
    expect(passi.map((p) => p.querySelector(".tutorial-numero")!.textContent)).toEqual(["1", "2", "3", "4", "5"]);
    expect(within(passi[2]).getByRole("img").getAttribute("alt")).toBe(
      "Proteggi e copia: schermata di Mirvessa al passo 3",
    );
  });
});
