import { act, cleanup, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { EVENTO_RETENTION_CAMBIATA } from "../memoriaLocale";
import { I18nProvider } from "../i18n/I18nProvider";
import { MarchioProvider } from "../marchio/MarchioProvider";
import { montaConFornitori, SENZA_MARCHIO } from "../prova/monta";
import { ThemeProvider } from "../tema/ThemeProvider";
import { collegaPonte, fallisce, scollegaPonte, type Risposte } from "../prova/ponteFinto";
import { Shell } from "./Shell";

const OFFERTA = { disponibile: true, versione: "0.6.0", note: "", dimensione: 12_897_485, motivo: "" };
const NESSUNA_OFFERTA = {
  disponibile: false,
  versione: "",
  note: "",
  dimensione: 0,
  motivo: "rete non raggiungibile: indirizzo degli aggiornamenti non configurato",
};
const NON_SCELTA = { disponibile: true, politica: { tipo: "non_scelta" } };
const TRENTA_GIORNI = { disponibile: true, politica: { tipo: "giorni", giorni: 30 } };

// Lets the pending answers of the fake program arrive.
async function attendiRisposte() {
  await act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });
}

async function avanza(ms: number) {
  await act(async () => {
    vi.advanceTimersByTime(ms);
  });
  await attendiRisposte();
}

function montaShell(comandi: Risposte, servizi: Risposte = {}, onNavigate = vi.fn()) {
  const chiamate = collegaPonte(
    { list_dictionaries: () => [], leggi_retention: () => TRENTA_GIORNI, controlla_aggiornamenti: () => NESSUNA_OFFERTA, ...comandi },
    servizi,
  );
  const vista = montaConFornitori(
    <Shell activeView="workspace" onNavigate={onNavigate}>
      <p>schermata</p>
    </Shell>,
  );
  const quante = (cmd: string) => chiamate.filter((c) => c.cmd === cmd).length;
  return { chiamate, quante, onNavigate, vista };
}

const bannerAggiornamento = () => document.querySelector<HTMLElement>(".banner-aggiornamento");
const bannerRetention = () => document.querySelector<HTMLElement>(".banner-retention");

beforeEach(() => {
  window.localStorage.clear();
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  scollegaPonte();
  vi.useRealTimers();
});

describe("the update banner", () => {
  it.each([
    { dimensione: 12_897_485, testo: " Scarica (12.3 MB)" },
    { dimensione: 1_572_864, testo: " Scarica (1.5 MB)" },
    { dimensione: 0, testo: " Scarica (0.0 MB)" },
  ])("offers $dimensione bytes as $testo, 3 s after the frame shows", async ({ dimensione, testo }) => {
    const { quante } = montaShell({ controlla_aggiornamenti: () => ({ ...OFFERTA, dimensione }) });
    await avanza(2_999);
    expect(quante("controlla_aggiornamenti")).toBe(0);
    await avanza(1);
    expect(quante("controlla_aggiornamenti")).toBe(1);
    const banner = bannerAggiornamento()!;
    expect(banner.getAttribute("role")).toBe("status");
    expect(within(banner).getByText("È disponibile la versione 0.6.0").tagName).toBe("STRONG");
    expect(within(banner).getByRole("button", { name: testo.trim() }).textContent).toBe(testo);
    await avanza(60_000);
    expect(quante("controlla_aggiornamenti")).toBe(1);
  });

  it("shows the note as text", async () => {
    montaShell({ controlla_aggiornamenti: () => ({ ...OFFERTA, note: "<b>Correzioni</b> varie" }) });
    await avanza(3_000);
    expect(bannerAggiornamento()!.querySelector(".banner-nota")!.textContent).toBe("<b>Correzioni</b> varie");
  });

  it.each([
    { caso: "no newer version", risposta: () => NESSUNA_OFFERTA },
    { caso: "a failing check", risposta: fallisce("Il servizio degli aggiornamenti non risponde.") },
    { caso: "an answer that is no offer", risposta: () => null },
  ])("stays hidden after $caso", async ({ risposta }) => {
    montaShell({ controlla_aggiornamenti: risposta });
    await avanza(3_000);
    expect(bannerAggiornamento()).toBeNull();
  });

  it("says the download failed, with no retry", async () => {
    const { quante } = montaShell({
      controlla_aggiornamenti: () => OFFERTA,
      scarica_aggiornamento: fallisce("Il pacchetto non corrisponde a quanto firmato."),
    });
    await avanza(3_000);
    fireEvent.click(screen.getByRole("button", { name: "Scarica (12.3 MB)" }));
    await attendiRisposte();
    const banner = bannerAggiornamento()!;
    expect(within(banner).getByText("Scaricamento non riuscito")).toBeTruthy();
    expect(within(banner).getAllByRole("button").map((b) => b.getAttribute("aria-label"))).toEqual(["Più tardi"]);
    expect(quante("scarica_aggiornamento")).toBe(1);
  });

  it("reveals the downloaded package at every press", async () => {
    let finisci: (percorso: string) => void = () => {};
    const { chiamate } = montaShell(
      {
        controlla_aggiornamenti: () => OFFERTA,
        scarica_aggiornamento: () => new Promise<string>((r) => (finisci = r)),
      },
      { revealFile: () => null },
    );
    await avanza(3_000);
    fireEvent.click(screen.getByRole("button", { name: "Scarica (12.3 MB)" }));
    await attendiRisposte();
    expect(within(bannerAggiornamento()!).getByText("Scaricamento in corso…")).toBeTruthy();
    expect(within(bannerAggiornamento()!).queryByRole("button", { name: /Scarica/ })).toBeNull();
    await act(async () => finisci("/home/u/.local/share/mirvessa/aggiornamenti/mirvessa-0.6.0.deb"));
    await attendiRisposte();
    const apri = screen.getByRole("button", { name: "Apri la cartella" });
    fireEvent.click(apri);
    fireEvent.click(apri);
    await attendiRisposte();
    expect(chiamate.filter((c) => c.canale === "servizi")).toEqual([
      { canale: "servizi", cmd: "revealFile", args: { path: "/home/u/.local/share/mirvessa/aggiornamenti/mirvessa-0.6.0.deb" } },
      { canale: "servizi", cmd: "revealFile", args: { path: "/home/u/.local/share/mirvessa/aggiornamenti/mirvessa-0.6.0.deb" } },
    ]);
  });

  it("closed while downloading, stays hidden for the run", async () => {
    let finisci: (percorso: string) => void = () => {};
    montaShell({
      controlla_aggiornamenti: () => OFFERTA,
      scarica_aggiornamento: () => new Promise<string>((r) => (finisci = r)),
    });
    await avanza(3_000);
    fireEvent.click(screen.getByRole("button", { name: "Scarica (12.3 MB)" }));
    await attendiRisposte();
    fireEvent.click(within(bannerAggiornamento()!).getByRole("button", { name: "Più tardi" }));
    expect(bannerAggiornamento()).toBeNull();
    await act(async () => finisci("/tmp/pacchetto"));
    await avanza(60_000);
    expect(bannerAggiornamento()).toBeNull();
  });

  it("checks nothing once the frame has gone before the 3 s", async () => {
    const { quante, vista } = montaShell({ controlla_aggiornamenti: () => OFFERTA });
    await avanza(1_000);
    vista.unmount();
    await avanza(5_000);
    expect(quante("controlla_aggiornamenti")).toBe(0);
  });
});

describe("the retention banner", () => {
  it("asks for a period while none was chosen, and takes to the settings", async () => {
    const { onNavigate } = montaShell({ leggi_retention: () => NON_SCELTA });
    await attendiRisposte();
    const banner = bannerRetention()!;
    expect(banner.getAttribute("role")).toBe("status");
    expect(within(banner).getByText("Scegli per quanto tempo conservare i documenti").tagName).toBe("STRONG");
    expect(within(banner).getByText(/Ti consigliamo 30 giorni\.$/)).toBeTruthy();
    fireEvent.click(within(banner).getByRole("button", { name: "Scegli ora" }));
    expect(onNavigate).toHaveBeenCalledWith("settings");
    expect(bannerRetention()).not.toBeNull();
  });

  it("follows each saved policy, and a failing read leaves it as it was", async () => {
    let risposta: () => unknown = () => NON_SCELTA;
    montaShell({ leggi_retention: () => risposta() });
    await attendiRisposte();
    expect(bannerRetention()).not.toBeNull();

    risposta = fallisce("Archivio locale non disponibile.");
    await act(async () => window.dispatchEvent(new Event(EVENTO_RETENTION_CAMBIATA)));
    await attendiRisposte();
    expect(bannerRetention()).not.toBeNull();

    risposta = () => TRENTA_GIORNI;
    await act(async () => window.dispatchEvent(new Event(EVENTO_RETENTION_CAMBIATA)));
    await attendiRisposte();
    expect(bannerRetention()).toBeNull();

    risposta = fallisce("Archivio locale non disponibile.");
    await act(async () => window.dispatchEvent(new Event(EVENTO_RETENTION_CAMBIATA)));
    await attendiRisposte();
    expect(bannerRetention()).toBeNull();
  });

  it("closed, stays hidden for the run", async () => {
    montaShell({ leggi_retention: () => NON_SCELTA });
    await attendiRisposte();
    fireEvent.click(within(bannerRetention()!).getByRole("button", { name: "Più tardi" }));
    await act(async () => window.dispatchEvent(new Event(EVENTO_RETENTION_CAMBIATA)));
    await attendiRisposte();
    expect(bannerRetention()).toBeNull();
  });

  it("stops listening when the frame goes", async () => {
    const { quante, vista } = montaShell({ leggi_retention: () => NON_SCELTA });
    await attendiRisposte();
    vista.unmount();
    window.dispatchEvent(new Event(EVENTO_RETENTION_CAMBIATA));
    await attendiRisposte();
    expect(quante("leggi_retention")).toBe(1);
  });

  it("comes after the update banner, both above the screen", async () => {
    montaShell({ leggi_retention: () => NON_SCELTA, controlla_aggiornamenti: () => OFFERTA });
    await avanza(3_000);
    const contenuto = document.querySelector(".shell-content")!;
    expect([...contenuto.children].map((e) => e.className || e.tagName)).toEqual([
      "banner banner-aggiornamento",
      "banner banner-retention",
      "P",
    ]);
  });
});

describe("the glossary badge", () => {
  it.each([
    { caso: "no dictionary", risposta: () => [], badge: "0" },
    { caso: "two dictionaries", risposta: () => [{ id: "a" }, { id: "b" }], badge: "2" },
    { caso: "a list that cannot be read", risposta: fallisce("Blocco mutex fallito"), badge: null },
  ])("with $caso shows $badge", async ({ risposta, badge }) => {
    const { quante } = montaShell({ list_dictionaries: risposta });
    await attendiRisposte();
    const pulsante = screen.getByRole("button", { name: /Glossario esteso/ });
    expect(pulsante.getAttribute("title")).toBe("Dizionari di settore");
    expect(pulsante.querySelector(".badge-dizionari")?.textContent ?? null).toBe(badge);
    expect(quante("list_dictionaries")).toBe(1);
  });
});

describe("the content area", () => {
  it("starts a screen chosen anew at its top, and gives the workspace back where it was left", async () => {
    collegaPonte({ list_dictionaries: () => [], leggi_retention: () => TRENTA_GIORNI, controlla_aggiornamenti: () => NESSUNA_OFFERTA });
    const conVista = (vista: "workspace" | "settings" | "tutorial") => (
      <Shell activeView={vista} onNavigate={() => {}}>
        <p>{vista}</p>
      </Shell>
    );
    const { rerender } = montaConFornitori(conVista("workspace"));
    await attendiRisposte();
    const contenuto = document.querySelector<HTMLElement>(".shell-content")!;
    // Each step scrolls the screen shown, then chooses the next one.
    const passi: { scorri?: number; vista: "workspace" | "settings" | "tutorial"; atteso: number }[] = [
      { scorri: 300, vista: "settings", atteso: 0 },
      { scorri: 900, vista: "tutorial", atteso: 0 },
      { vista: "workspace", atteso: 300 },
    ];
    for (const passo of passi) {
      if (passo.scorri !== undefined) contenuto.scrollTop = passo.scorri;
      rerender(
        <ThemeProvider>
          <I18nProvider>
            <MarchioProvider fonte={SENZA_MARCHIO}>{conVista(passo.vista)}</MarchioProvider>
          </I18nProvider>
        </ThemeProvider>,
      );
      expect(contenuto.scrollTop, passo.vista).toBe(passo.atteso);
    }
  });
});
