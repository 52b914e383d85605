import { screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";

import { ambienteDiProva } from "../prova/ambiente";
import { Dizionari, type DictionaryInfo } from "./Dizionari";
import { fallisce, mostra, ponteFinto } from "./ponteFintoSchermate";

function pacchetto(id: string, enabled: boolean, pattern_count: number, description = ""): DictionaryInfo {
  return { id, name: `Pacchetto ${id}`, version: "1.2.0", description, language: "it", pattern_count, enabled };
}

const TRE = [pacchetto("sanita", true, 40), pacchetto("legale", true, 17), pacchetto("banche", false, 99)];

const ambiente = ambienteDiProva();

const caselle = () => screen.getAllByRole<HTMLInputElement>("checkbox").map((c) => c.checked);

describe("the dictionaries screen", () => {
  it.each([
    { caso: "no dictionary", elenco: [], riepilogo: "0 dizionari attivi — 0 pattern rilevati", vuoto: true },
    {
      caso: "two enabled beside one disabled",
      elenco: TRE,
      riepilogo: "2 dizionari attivi — 57 pattern rilevati",
      vuoto: false,
    },
  ])("sums the enabled entries: $caso", async ({ elenco, riepilogo, vuoto }) => {
    ponteFinto({ list_dictionaries: elenco });
    mostra(<Dizionari />);
    expect(screen.getByText("Caricamento dizionari...")).toBeTruthy();
    expect(await screen.findByText(riepilogo)).toBeTruthy();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Dizionari di settore");
    expect(screen.queryByText("Nessun dizionario trovato") !== null).toBe(vuoto);
  });

  it("shows each card's fields as text, the description only when there is one", async () => {
    ponteFinto({
      list_dictionaries: [pacchetto("a", true, 3, "<b>Clausole</b> & co."), pacchetto("b", false, 0)],
    });
    mostra(<Dizionari />);
    const schede = await screen.findAllByRole("listitem");
    expect(schede.map((s) => s.textContent)).toEqual([
      "Pacchetto aAttivo<b>Clausole</b> & co.Versione 1.2.0Lingua: it3 pattern",
      "Pacchetto bAttivoVersione 1.2.0Lingua: it0 pattern",
    ]);
    expect(caselle()).toEqual([true, false]);
  });

  it("sends the whole list meant to be active, and follows the answer for every check box", async () => {
    const ponte = ponteFinto({
      list_dictionaries: TRE,
      // The back end keeps the ids it knows: here it drops "legale" from the second change.
      set_active_dictionaries: (args: Record<string, unknown>) => {
        const ids = args.ids as string[];
        return ids.length === 3 ? ids : ids.filter((id) => id !== "legale");
      },
    });
    mostra(<Dizionari />);
    await screen.findAllByRole("listitem");
    await userEvent.click(screen.getAllByRole("checkbox")[2]);
    await waitFor(() => expect(caselle()).toEqual([true, true, true]));
    await userEvent.click(screen.getAllByRole("checkbox")[0]);
    await waitFor(() => expect(caselle()).toEqual([false, false, true]));
    expect(ponte.di("set_active_dictionaries")).toEqual([
      { ids: ["sanita", "legale", "banche"] },
      { ids: ["legale", "banche"] },
    ]);
    expect(screen.getByText("1 dizionari attivi — 99 pattern rilevati")).toBeTruthy();
  });

  it.each([
    {
      caso: "a failing load",
      risposte: { list_dictionaries: fallisce("rotto") },
      clic: false,
      messaggio: "Impossibile caricare i dizionari disponibili.",
      console: "Errore nel caricamento dei dizionari:",
    },
    {
      caso: "a failing change",
      risposte: { list_dictionaries: TRE, set_active_dictionaries: fallisce("rotto") },
      clic: true,
      messaggio: "Impossibile aggiornare lo stato del dizionario.",
      console: "Errore nel cambio stato del dizionario banche:",
    },
  ])("replaces the screen with one message after $caso", async ({ risposte, clic, messaggio, console }) => {
    ponteFinto(risposte);
    const { container } = mostra(<Dizionari />);
    if (clic) await userEvent.click((await screen.findAllByRole("checkbox"))[2]);
    await waitFor(() => expect(container.textContent).toBe(messaggio));
    expect(ambiente.errori).toHaveBeenCalledWith(console, "rotto");
  });
});
