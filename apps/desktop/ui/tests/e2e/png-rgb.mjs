import { deflateSync } from "node:zlib";

import { crc32 } from "./crc32.mjs";

function blocco(tipo, dati) {
  const lunghezza = Buffer.alloc(4);
  lunghezza.writeUInt32BE(dati.length);
  const corpo = Buffer.concat([Buffer.from(tipo, "latin1"), dati]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(corpo));
  return Buffer.concat([lunghezza, corpo, crc]);
}

// An 8-bit RGB PNG of `larghezza` x `altezza` pixels, three bytes each, row after row.
export function pngRgb(larghezza, altezza, pixel) {
  const intestazione = Buffer.alloc(13);
  intestazione.writeUInt32BE(larghezza, 0);
  intestazione.writeUInt32BE(altezza, 4);
  intestazione[8] = 8; // bits per channel
  intestazione[9] = 2; // RGB
  const righe = Buffer.alloc((larghezza * 3 + 1) * altezza);
  for (let y = 0; y < altezza; y++) {
    pixel.copy(righe, y * (larghezza * 3 + 1) + 1, y * larghezza * 3, (y + 1) * larghezza * 3);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    blocco("IHDR", intestazione),
    blocco("IDAT", deflateSync(righe, { level: 9 })),
    blocco("IEND", Buffer.alloc(0)),
  ]);
}
