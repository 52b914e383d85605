// Writes the built page (the Vite output folder) into a C++ source as the program's asset table:
// each file brotli-compressed at quality 11 under its absolute path from the site root, with its
// size. Before writing, every stream is decompressed again and checked against the file, and the
// page and its icon must be there. Usage: node tabella-risorse.mjs <dist folder> <output .cpp>
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join, relative, sep } from "node:path";
import { brotliCompressSync, brotliDecompressSync, constants } from "node:zlib";

const [cartella, uscita] = process.argv.slice(2);
if (!cartella || !uscita) {
  console.error("uso: node tabella-risorse.mjs <cartella della pagina> <sorgente C++>");
  process.exit(2);
}

function file(dove) {
  return readdirSync(dove, { withFileTypes: true }).flatMap((voce) =>
    voce.isDirectory() ? file(join(dove, voce.name)) : [join(dove, voce.name)],
  );
}

// A C++ string literal: octal escapes never run into the next character, unlike hex ones.
function letterale(byte) {
  const righe = [];
  for (let inizio = 0; inizio < byte.length; inizio += 64) {
    let riga = "";
    for (const b of byte.subarray(inizio, inizio + 64)) {
      if (b >= 0x20 && b < 0x7f && b !== 0x22 && b !== 0x5c && b !== 0x3f) riga += String.fromCharCode(b);
      else riga += "\\" + b.toString(8).padStart(3, "0");
    }
    righe.push(`"${riga}"`);
  }
  return righe.length ? righe.join("\n    ") : '""';
}

function fallisci(testo) {
  console.error(`tabella delle risorse: ${testo}`);
  process.exit(1);
}

const voci = file(cartella)
  .map((percorso) => ({ percorso: "/" + relative(cartella, percorso).split(sep).join("/"), contenuto: readFileSync(percorso) }))
  .sort((a, b) => (a.percorso < b.percorso ? -1 : 1));
for (const richiesto of ["/index.html", "/pittogramma.png"]) {
  if (!voci.some((voce) => voce.percorso === richiesto)) fallisci(`manca ${richiesto}`);
}

const dati = [];
const righe = [];
voci.forEach((voce, i) => {
  const compresso = brotliCompressSync(voce.contenuto, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: 11,
      [constants.BROTLI_PARAM_SIZE_HINT]: voce.contenuto.length,
    },
  });
  if (!brotliDecompressSync(compresso).equals(voce.contenuto)) fallisci(`${voce.percorso} non si ricostruisce`);
  if (!/^[A-Za-z0-9._\/-]+$/.test(voce.percorso)) fallisci(`nome non ammesso: ${voce.percorso}`);
  dati.push(`constexpr char DATI_${i}[] =\n    ${letterale(compresso)};`);
  righe.push(`    {"${voce.percorso}", {DATI_${i}, ${compresso.length}}, ${voce.contenuto.length}},`);
});

writeFileSync(
  uscita,
  `// Generated from the built page by tabella-risorse.mjs: do not edit.
#include "risorse_pagina.h"

namespace mirvessa::shell {

namespace {

${dati.join("\n\n")}

constexpr desktop::Risorsa RISORSE[] = {
${righe.join("\n")}
};

}  // namespace

std::span<const desktop::Risorsa> risorse_pagina() {
  return RISORSE;
}

}  // namespace mirvessa::shell
`,
);
