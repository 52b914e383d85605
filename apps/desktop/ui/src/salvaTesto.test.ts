import { afterEach, describe, expect, it } from "vitest";

import { NOMI_E_FORMATI } from "./prova/dati";
import { collegaPonte, fallisce, scollegaPonte, type Risposte } from "./prova/ponteFinto";
import { formatoDaPercorso, salvaTestoComeFile, type EsitoSalvataggio, type Salvataggio } from "./salvaTesto";

afterEach(scollegaPonte);

describe("the format a chosen name gives", () => {
  it.each(NOMI_E_FORMATI)("%s is written as %s", (percorso, formato) => {
    expect(formatoDaPercorso(percorso)).toBe(formato);
  });
});

const DIALOGO = { defaultPath: "risposta.docx", filters: [{ name: "Word", extensions: ["docx"] }] };

type Caso = {
  nome: string;
  formato?: Salvataggio["formato"];
  dialogSave: Risposte[string];
  export_document?: Risposte[string];
  esito: EsitoSalvataggio;
  // The export's arguments, when it is asked for.
  esportato: Record<string, unknown> | null;
};

const casi: Caso[] = [
  {
    nome: "the chosen name's format",
    dialogSave: () => "/home/u/r.pdf",
    esito: { esito: "salvato", percorso: "/home/u/r.pdf", formato: "pdf" },
    esportato: { text: "Caro Mario", title: "Risposta", format: "pdf", path: "/home/u/r.pdf" },
  },
  {
    nome: "the format chosen beforehand, whatever the name",
    formato: "testo",
    dialogSave: () => "/home/u/r.csv",
    esito: { esito: "salvato", percorso: "/home/u/r.csv", formato: "testo" },
    esportato: { text: "Caro Mario", title: "Risposta", format: "testo", path: "/home/u/r.csv" },
  },
  { nome: "a closed dialog", dialogSave: () => null, esito: { esito: "annullato" }, esportato: null },
  { nome: "an empty name", dialogSave: () => "", esito: { esito: "annullato" }, esportato: null },
  { nome: "a name that is no text", dialogSave: () => 7, esito: { esito: "annullato" }, esportato: null },
  {
    nome: "a failing dialog",
    dialogSave: fallisce("Finestra di dialogo non disponibile."),
    esito: { esito: "fallito", errore: "Finestra di dialogo non disponibile." },
    esportato: null,
  },
  {
    nome: "a refused export",
    dialogSave: () => "/home/u/r.docx",
    export_document: fallisce("Impossibile scrivere il file."),
    esito: { esito: "fallito", errore: "Impossibile scrivere il file." },
    esportato: { text: "Caro Mario", title: "Risposta", format: "docx", path: "/home/u/r.docx" },
  },
];

describe("salvaTestoComeFile", () => {
  it.each(casi)("with $nome", async ({ formato, dialogSave, export_document = () => null, esito, esportato }) => {
    const chiamate = collegaPonte({ export_document }, { dialogSave });
    const salvataggio: Salvataggio = { testo: "Caro Mario", titolo: "Risposta", dialogo: DIALOGO };
    await expect(salvaTestoComeFile(formato === undefined ? salvataggio : { ...salvataggio, formato })).resolves.toEqual(
      esito,
    );
    expect(chiamate[0]).toEqual({ canale: "servizi", cmd: "dialogSave", args: DIALOGO });
    expect(chiamate.slice(1)).toEqual(
      esportato === null ? [] : [{ canale: "invoke", cmd: "export_document", args: esportato }],
    );
  });
});
