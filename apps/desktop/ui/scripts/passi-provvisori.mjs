// Writes the tutorial's five provisional pictures, src/assets/passo-1.png to passo-5.png: frames
// of 1100 x 688 RGB pixels with the step's number, until captures of the application take their
// place. Usage: node scripts/passi-provvisori.mjs
import { writeFileSync } from "node:fs";
import { deflateSync } from "node:zlib";

const LARGHEZZA = 1100;
const ALTEZZA = 688;

// The digits 1 to 5 on a grid of 5 x 7 cells.
const CIFRE = {
  1: ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
  2: [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
  3: ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
  4: ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
  5: ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
};

const TABELLA_CRC = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(byte) {
  let c = 0xffffffff;
  for (const b of byte) c = TABELLA_CRC[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function blocco(tipo, dati) {
  const lunghezza = Buffer.alloc(4);
  lunghezza.writeUInt32BE(dati.length);
  const corpo = Buffer.concat([Buffer.from(tipo, "latin1"), dati]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(corpo));
  return Buffer.concat([lunghezza, corpo, crc]);
}

function png(pixel) {
  const intestazione = Buffer.alloc(13);
  intestazione.writeUInt32BE(LARGHEZZA, 0);
  intestazione.writeUInt32BE(ALTEZZA, 4);
  intestazione[8] = 8; // bits per channel
  intestazione[9] = 2; // RGB
  const righe = Buffer.alloc((LARGHEZZA * 3 + 1) * ALTEZZA);
  for (let y = 0; y < ALTEZZA; y++) {
    pixel.copy(righe, y * (LARGHEZZA * 3 + 1) + 1, y * LARGHEZZA * 3, (y + 1) * LARGHEZZA * 3);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    blocco("IHDR", intestazione),
    blocco("IDAT", deflateSync(righe, { level: 9 })),
    blocco("IEND", Buffer.alloc(0)),
  ]);
}

function quadro(numero) {
  const pixel = Buffer.alloc(LARGHEZZA * ALTEZZA * 3);
  const metti = (x, y, [r, g, b]) => {
    const i = (y * LARGHEZZA + x) * 3;
    pixel[i] = r;
    pixel[i + 1] = g;
    pixel[i + 2] = b;
  };
  for (let y = 0; y < ALTEZZA; y++) {
    for (let x = 0; x < LARGHEZZA; x++) {
      // The app's dark surface, with a violet-to-blue frame 12 px wide.
      const bordo = x < 12 || y < 12 || x >= LARGHEZZA - 12 || y >= ALTEZZA - 12;
      const t = (x + y) / (LARGHEZZA + ALTEZZA);
      metti(x, y, bordo ? [Math.round(108 - 37 * t), Math.round(92 + 26 * t), Math.round(231)] : [17, 25, 35]);
    }
  }
  const cella = 48;
  const x0 = Math.floor((LARGHEZZA - 5 * cella) / 2);
  const y0 = Math.floor((ALTEZZA - 7 * cella) / 2);
  CIFRE[numero].forEach((riga, r) => {
    [...riga].forEach((segno, c) => {
      if (segno !== "#") return;
      for (let y = 0; y < cella; y++)
        for (let x = 0; x < cella; x++) metti(x0 + c * cella + x, y0 + r * cella + y, [245, 247, 250]);
    });
  });
  return png(pixel);
}

for (let numero = 1; numero <= 5; numero++) {
  writeFileSync(new URL(`../src/assets/passo-${numero}.png`, import.meta.url), quadro(numero));
}
