// Writes src/bridge/comandi.ts, the page's typed map of the program's commands, from the command
// table as the program itself prints it (mirvessa-invoke --tabella-comandi): every command with
// its argument keys and their types, and the record the page reads its answer as. With
// --controlla it writes nothing and fails when the committed map is not what the table gives.
// Usage: node scripts/genera-comandi.mjs [--controlla] <mirvessa-invoke>
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

// The page's line width: longer lines are broken one member a line.
const LARGHEZZA = 120;
const MAPPA = join(dirname(fileURLToPath(import.meta.url)), "..", "src", "bridge", "comandi.ts");

// The page's type for each argument type of the table, and the module that declares it.
const TIPI = {
  Testo: { ts: "string" },
  // Absent or null: the command gets no value.
  TestoOpzionale: { ts: "string | null", opzionale: true },
  Flag: { ts: "boolean" },
  U32: { ts: "number" },
  Conteggio: { ts: "number" },
  ListaTesti: { ts: "readonly string[]" },
  Entita: { ts: "readonly DetectedEntity[]", da: "../workspace/tipi" },
  Copertura: { ts: "CoperturaScansione", da: "../workspace/tipi" },
  Documento: { ts: "StoredDocument", da: "../documenti/tipiDocumenti" },
  Retention: { ts: "Retention", da: "../schermate/tipiImpostazioni" },
  PoliticaRilettura: { ts: "PoliticaRilettura", da: "../schermate/tipiImpostazioni" },
  NuovaVoce: { ts: "NuovaVoce", da: "../workspace/tipi" },
  VoceVocabolario: { ts: "VoceVocabolario", da: "../workspace/tipi" },
};

// The records that arguments of type Record name.
const RECORD = {
  "struct RichiestaChat": { ts: "RichiestaChat", da: "../chat/tipiChat" },
};

// The table names no result records: each command's answer is typed as the record the page reads
// it as. `nessuno` says why a command has none, and its answer is typed unknown.
const RISULTATI = {
  load_document: { ts: "LoadDocumentResponse", da: "../workspace/tipi" },
  detect_entities: { ts: "DetectEntitiesResponse", da: "../workspace/tipi" },
  check_scan_freshness: { ts: "boolean" },
  protect_text: { ts: "ProtectResponse", da: "../workspace/tipi" },
  restore_response: { ts: "RestoreResponse", da: "../ripristino/esito" },
  discard_session: { nessuno: "the page reads nothing of the answer" },
  save_document: { nessuno: "the page reads nothing of the answer" },
  list_documents: { ts: "StoredDocument[]", da: "../documenti/tipiDocumenti" },
  open_stored_document: { ts: "StoredDocument", da: "../documenti/tipiDocumenti" },
  delete_stored_document: { nessuno: "the page reads nothing of the answer" },
  rename_stored_document: { nessuno: "the page reads nothing of the answer" },
  storage_status: { ts: "StorageStatus", da: "../documenti/tipiDocumenti" },
  export_document: { nessuno: "the page reads nothing of the answer" },
  scan_leak: { ts: "LeakScanSummary", da: "../workspace/tipi" },
  conferma_revisione_argomenti: { nessuno: "the page reads nothing of the answer" },
  crea_attestazione: { nessuno: "the page reads nothing of the answer" },
  list_dictionaries: { ts: "DictionaryInfo[]", da: "../workspace/tipi" },
  set_active_dictionaries: { ts: "string[]" },
  list_vocabulary: { ts: "Vocabolario", da: "../workspace/tipi" },
  add_vocabulary_term: { ts: "VoceVocabolario", da: "../workspace/tipi" },
  update_vocabulary_term: { ts: "null" },
  delete_vocabulary_term: { ts: "null" },
  set_vocabulary_term_enabled: { ts: "null" },
  suggest_vocabulary_terms: { ts: "Candidato[]", da: "../schermate/vocabolario" },
  leggi_retention: { ts: "StatoRetention", da: "../schermate/tipiImpostazioni" },
  imposta_retention: { nessuno: "the page reads nothing of the answer" },
  anteprima_retention: { ts: "number" },
  leggi_politica_rilettura: { ts: "StatoRilettura", da: "../schermate/tipiImpostazioni" },
  imposta_politica_rilettura: { ts: "StatoRilettura", da: "../schermate/tipiImpostazioni" },
  leggi_registro_audit: { ts: "RegistroLetto", da: "../schermate/tipiImpostazioni" },
  esporta_registro_audit: { ts: "number" },
  logo_marchio: { ts: "string | null" },
  controlla_aggiornamenti: { ts: "EsitoControllo", da: "../shell/tipiAggiornamento" },
  scarica_aggiornamento: { ts: "string" },
  ai_invia: { ts: "RispostaChat", da: "../chat/tipiChat" },
  estendi_protezione: { ts: "RispostaEstensione", da: "../chat/tipiChat" },
  ai_modelli: { ts: "ElencoModelli", da: "../chat/tipiChat" },
  ai_salva_chiave: { ts: "EsitoCollegamento", da: "../chat/tipiChat" },
  ai_rimuovi_chiave: { ts: "StatoFornitore[]", da: "../chat/tipiChat" },
  ai_stato: { ts: "StatoFornitore[]", da: "../chat/tipiChat" },
  leggi_marchio: { ts: "Brand | null", da: "../marchio/tipiMarchio" },
};

function fallisci(testo) {
  console.error(`mappa dei comandi: ${testo}`);
  process.exit(1);
}

function leggiTabella(programma) {
  let testo;
  try {
    testo = execFileSync(programma, ["--tabella-comandi"], { encoding: "utf8" });
  } catch (errore) {
    fallisci(`${programma} --tabella-comandi non riuscito: ${errore.message}`);
  }
  let tabella;
  try {
    tabella = JSON.parse(testo);
  } catch (errore) {
    fallisci(`la tabella stampata non è JSON: ${errore.message}`);
  }
  if (!Array.isArray(tabella) || tabella.length === 0) fallisci("la tabella stampata non è un elenco di comandi");
  return tabella;
}

// The type names a page type is written with, each to be imported from its module.
const importi = new Map();
function usa({ ts, da }) {
  if (da === undefined) return ts;
  for (const [nome] of ts.matchAll(/\b[A-Z]\w*/g)) {
    const gia = importi.get(nome);
    if (gia !== undefined && gia !== da) fallisci(`${nome} viene da due moduli: ${gia} e ${da}`);
    importi.set(nome, da);
  }
  return ts;
}

function tipoArgomento(comando, argomento) {
  if (argomento.tipo === "Record") {
    const record = RECORD[argomento.record];
    if (record === undefined) {
      fallisci(`${comando}: il record ${JSON.stringify(argomento.record)} non ha un tipo della pagina`);
    }
    return { ts: usa(record), opzionale: false };
  }
  const tipo = Object.hasOwn(TIPI, argomento.tipo) ? TIPI[argomento.tipo] : undefined;
  if (tipo === undefined) {
    fallisci(`${comando}: il tipo di argomento ${JSON.stringify(argomento.tipo)} non ha un tipo della pagina`);
  }
  return { ts: usa(tipo), opzionale: tipo.opzionale === true };
}

function genera(tabella) {
  const nomi = tabella.map((riga) => riga.nome);
  for (const nome of nomi) {
    if (typeof nome !== "string" || !/^[a-z_]+$/.test(nome)) {
      fallisci(`nome di comando non ammesso: ${JSON.stringify(nome)}`);
    }
    if (!Object.hasOwn(RISULTATI, nome)) fallisci(`${nome} non ha un risultato in RISULTATI`);
  }
  for (const nome of Object.keys(RISULTATI)) {
    if (!nomi.includes(nome)) fallisci(`${nome} è in RISULTATI ma non nella tabella`);
  }
  if (new Set(nomi).size !== nomi.length) fallisci("un comando compare due volte nella tabella");

  const argomenti = tabella.map(({ nome, argomenti: lista }) => {
    if (!Array.isArray(lista)) fallisci(`${nome}: gli argomenti non sono un elenco`);
    if (lista.length === 0) return `  ${nome}: Record<string, never>;`;
    const campi = lista.map((argomento) => {
      if (!/^[A-Za-z_]+$/.test(argomento.chiave)) {
        fallisci(`${nome}: chiave non ammessa ${JSON.stringify(argomento.chiave)}`);
      }
      const { ts, opzionale } = tipoArgomento(nome, argomento);
      return `${argomento.chiave}${opzionale ? "?" : ""}: ${ts}`;
    });
    const riga = `  ${nome}: { ${campi.join("; ")} };`;
    if (riga.length <= LARGHEZZA) return riga;
    return [`  ${nome}: {`, ...campi.map((campo) => `    ${campo};`), "  };"].join("\n");
  });
  const risultati = tabella.flatMap(({ nome }) => {
    const risultato = RISULTATI[nome];
    if (risultato.nessuno !== undefined) return [`  // No result record: ${risultato.nessuno}.`, `  ${nome}: unknown;`];
    return [`  ${nome}: ${usa(risultato)};`];
  });

  const moduli = new Map();
  for (const [nome, da] of importi) moduli.set(da, [...(moduli.get(da) ?? []), nome]);
  const righeImport = [...moduli.keys()]
    .sort()
    .map((da) => {
      const nomi = moduli.get(da).sort();
      const riga = `import type { ${nomi.join(", ")} } from "${da}";`;
      if (riga.length <= LARGHEZZA) return riga;
      return ["import type {", ...nomi.map((nome) => `  ${nome},`), `} from "${da}";`].join("\n");
    });

  return [
    "// Generated by scripts/genera-comandi.mjs from the program's command table: do not edit. After a",
    "// change of the table run `node scripts/genera-comandi.mjs <mirvessa-invoke>`; the test ui_comandi",
    "// fails while this map and the table disagree.",
    ...righeImport,
    "",
    "// The argument object of each command, keyed as the table names its arguments.",
    "export type ArgomentiComandi = {",
    ...argomenti,
    "};",
    "",
    "// What each command answers, as the page reads it (the table names no result records).",
    "export type RisultatiComandi = {",
    ...risultati,
    "};",
    "",
    "export type NomeComando = keyof ArgomentiComandi;",
    "",
  ].join("\n");
}

const parametri = process.argv.slice(2);
const controlla = parametri[0] === "--controlla";
const programma = controlla ? parametri[1] : parametri[0];
if (!programma || parametri.length !== (controlla ? 2 : 1)) {
  console.error("uso: node scripts/genera-comandi.mjs [--controlla] <mirvessa-invoke>");
  process.exit(2);
}
const mappa = genera(leggiTabella(programma));
if (!controlla) {
  writeFileSync(MAPPA, mappa);
} else {
  let scritta = "";
  try {
    scritta = readFileSync(MAPPA, "utf8");
  } catch {
    // A missing map differs like any other.
  }
  if (scritta !== mappa) {
    const attese = mappa.split("\n");
    const trovate = scritta.split("\n");
    const riga = attese.findIndex((testo, i) => testo !== trovate[i]);
    const dove = riga < 0 ? trovate.length : riga + 1;
    const attesa = JSON.stringify(attese[dove - 1] ?? "");
    const trovata = JSON.stringify(trovate[dove - 1] ?? "");
    fallisci(
      `src/bridge/comandi.ts non corrisponde alla tabella dei comandi (riga ${dove}: attesa ${attesa}, ` +
        `trovata ${trovata}); rigenerala con node scripts/genera-comandi.mjs <mirvessa-invoke>`,
    );
  }
}
