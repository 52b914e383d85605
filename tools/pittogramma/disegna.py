#!/usr/bin/env python3
"""Draws the product pictogram of pittogramma.svg into the three images the program ships.

The drawing is three rounded rectangles (the violet-to-blue square, the white page, the dark bar),
so this reads exactly those three <rect> elements and the gradient's two stops from the SVG and
paints them with 4 x 4 samples per pixel. Run once after changing the SVG; the outputs are committed:
  apps/desktop/ui/public/pittogramma.png   256 x 256 RGBA PNG (the page icon)
  apps/desktop/ui/src/assets/logo.png      512 x 512 RGBA PNG
  apps/desktop/src/icona_32.rgba         32 x 32 raw RGBA, rows top to bottom (4,096 bytes)
"""
import pathlib
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

QUI = pathlib.Path(__file__).resolve().parent
RADICE = QUI.parent.parent
NS = "{http://www.w3.org/2000/svg}"
CAMPIONI = 4


def colore(testo):
    return tuple(int(testo[i : i + 2], 16) for i in (1, 3, 5))


def leggi(svg):
    radice = ET.parse(svg).getroot()
    stop = [colore(s.get("stop-color")) for s in radice.iter(NS + "stop")]
    forme = []
    for r in radice.iter(NS + "rect"):
        x, y, l, a, rx = (float(r.get(k)) for k in ("x", "y", "width", "height", "rx"))
        riempi = r.get("fill")
        forme.append(((x, y, l, a, rx), None if riempi.startswith("url(") else colore(riempi)))
    return float(radice.get("width")), stop, forme


def dentro(px, py, forma):
    x, y, l, a, r = forma
    if px < x or py < y or px > x + l or py > y + a:
        return False
    cx = min(max(px, x + r), x + l - r)
    cy = min(max(py, y + r), y + a - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def disegna(lato, svg):
    misura, stop, forme = leggi(svg)
    scala = misura / lato
    pixel = bytearray()
    for j in range(lato):
        for i in range(lato):
            somma = [0.0, 0.0, 0.0, 0.0]
            for sj in range(CAMPIONI):
                for si in range(CAMPIONI):
                    px = (i + (si + 0.5) / CAMPIONI) * scala
                    py = (j + (sj + 0.5) / CAMPIONI) * scala
                    c = None
                    for forma, riempi in forme:
                        if dentro(px, py, forma):
                            if riempi is None:
                                t = min(max((px + py) / (2 * misura), 0.0), 1.0)
                                c = tuple(stop[0][k] + (stop[1][k] - stop[0][k]) * t for k in range(3))
                            else:
                                c = riempi
                    if c is not None:
                        for k in range(3):
                            somma[k] += c[k]
                        somma[3] += 1
            n = CAMPIONI * CAMPIONI
            if somma[3] == 0:
                pixel += bytes(4)
            else:
                # Colour averaged over the covered samples, coverage as alpha (straight alpha).
                pixel += bytes(round(somma[k] / somma[3]) for k in range(3)) + bytes([round(255 * somma[3] / n)])
    return bytes(pixel)


def png(lato, rgba):
    def blocco(tipo, dati):
        return struct.pack(">I", len(dati)) + tipo + dati + struct.pack(">I", zlib.crc32(tipo + dati))

    righe = b"".join(b"\0" + rgba[r * lato * 4 : (r + 1) * lato * 4] for r in range(lato))
    return (b"\x89PNG\r\n\x1a\n" + blocco(b"IHDR", struct.pack(">IIBBBBB", lato, lato, 8, 6, 0, 0, 0))
            + blocco(b"IDAT", zlib.compress(righe, 9)) + blocco(b"IEND", b""))


def main():
    svg = QUI / "pittogramma.svg"
    uscite = [
        (256, RADICE / "apps/desktop/ui/public/pittogramma.png", True),
        (512, RADICE / "apps/desktop/ui/src/assets/logo.png", True),
        (32, RADICE / "apps/desktop/src/icona_32.rgba", False),
    ]
    for lato, percorso, comprimi in uscite:
        rgba = disegna(lato, svg)
        percorso.parent.mkdir(parents=True, exist_ok=True)
        percorso.write_bytes(png(lato, rgba) if comprimi else rgba)
        print(f"{percorso.relative_to(RADICE)}: {lato} x {lato}", file=sys.stderr)


if __name__ == "__main__":
    main()
