// The program under WebKitWebDriver for one test file: fresh home and data directories, the
// stand-in name recogniser, the dialog hook, a driver on a free loopback port; everything started
// here ends in `ferma`, also after a failure.
import { spawn } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";

import { Sessione } from "./webdriver.mjs";

const AVVIO_MS = 60_000;

function portaLibera() {
  return new Promise((risolvi, rifiuta) => {
    const server = createServer();
    server.once("error", rifiuta);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => risolvi(port));
    });
  });
}

async function attendiDriver(base, entroMs) {
  const fine = Date.now() + entroMs;
  while (Date.now() < fine) {
    try {
      if ((await fetch(`${base}/status`, { signal: AbortSignal.timeout(1000) })).ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`WebKitWebDriver non risponde su ${base}`);
}

function vivo(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

// `argomenti`: further options of the program (the test build's developer options).
export async function avviaProgramma(fileDiProva, { argomenti = [] } = {}) {
  const programma = process.env.MIRVESSA_E2E_PROGRAMMA;
  if (!programma) throw new Error("MIRVESSA_E2E_PROGRAMMA non indica il programma");
  const cartella = mkdtempSync(join(tmpdir(), "mirvessa-e2e-"));
  const dir = (nome) => {
    const percorso = join(cartella, nome);
    mkdirSync(percorso, { recursive: true });
    return percorso;
  };
  const artefatti = process.env.MIRVESSA_E2E_ARTEFATTI ?? join(process.cwd(), "ui-e2e-artefacts");
  mkdirSync(artefatti, { recursive: true });
  // The wrapper keeps the landed sanitizer options and records the program's pid.
  const involucro = join(cartella, "avvio.sh");
  writeFileSync(
    involucro,
    `#!/bin/sh\necho $$ > "${cartella}/pid"\nASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 exec "${programma}" "$@"\n`,
  );
  chmodSync(involucro, 0o755);
  const ambiente = {
    ...process.env,
    HOME: dir("home"),
    XDG_DATA_HOME: dir("xdg"),
    XDG_CONFIG_HOME: dir("config"),
    MIRVESSA_DATA_DIR: dir("dati"),
    MIRVESSA_CHIAVE_SOLO_FILE: "1",
    MIRVESSA_DICTIONARIES_DIR: dir("dizionari"),
    MIRVESSA_PROVA_DIALOGHI: dir("dialoghi"),
    GTK_USE_PORTAL: "0",
    NO_AT_BRIDGE: "1",
    LANGUAGE: "C",
    GSETTINGS_BACKEND: "memory",
  };
  const porta = await portaLibera();
  const base = `http://127.0.0.1:${porta}`;
  const log = join(cartella, "driver.log");
  const driver = spawn("WebKitWebDriver", [`--port=${porta}`], { env: ambiente, stdio: ["ignore", "pipe", "pipe"] });
  const righe = [];
  driver.stdout.on("data", (d) => righe.push(d));
  driver.stderr.on("data", (d) => righe.push(d));
  const nome = basename(fileDiProva).replace(/\.e2e\.m?js$/, "");
  let passi = 0;
  let sessione = null;

  const ferma = async () => {
    if (sessione) await sessione.chiudi().catch(() => {});
    sessione = null;
    const pidFile = join(cartella, "pid");
    const pid = existsSync(pidFile) ? Number(readFileSync(pidFile, "utf8")) : 0;
    for (let i = 0; i < 50 && pid && vivo(pid); ++i) await new Promise((r) => setTimeout(r, 100));
    if (pid && vivo(pid)) process.kill(pid, "SIGKILL");
    if (driver.exitCode === null) {
      driver.kill("SIGTERM");
      await new Promise((r) => driver.once("exit", r));
    }
    writeFileSync(log, Buffer.concat(righe));
    rmSync(cartella, { recursive: true, force: true });
  };

  try {
    await attendiDriver(base, 30_000);
    sessione = await Sessione.avvia(
      base,
      { "webkitgtk:browserOptions": { binary: involucro, args: ["--automation", ...argomenti] } },
      AVVIO_MS,
    );
  } catch (errore) {
    await ferma();
    throw new Error(`sessione non avviata entro ${AVVIO_MS / 1000} s: ${errore.message}`);
  }
  return {
    sessione,
    cartella,
    ferma,
    // One screenshot per step, into the artefacts folder.
    async passo(descrizione) {
      passi += 1;
      const file = join(artefatti, `${nome}-${String(passi).padStart(2, "0")}-${descrizione}.png`);
      writeFileSync(file, await sessione.schermata());
    },
  };
}
