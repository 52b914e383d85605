#!/usr/bin/env python3
"""Differential run of the PDF intake: two revisions, the same PDFs, byte-for-byte equal texts,
warnings, coverage and page counts.

  confronta_pdf.py --vecchio DIR --nuovo DIR [--pdf N] [--seme S] [--lavoro DIR] [ALTRO.pdf ...]

DIR is a source tree with a build directory `build-rel` in which the libraries mirvessa_documents
and mirvessa_shared_types are built. The driver documenti.cpp (next to this script) is compiled
against each tree, every PDF is loaded by both and the outputs compared. The PDFs are the ones
named on the command line and N generated ones:

- pages of text lines in simple and composite fonts, shown with Tj, TJ (with adjustments), ' and
  ", under transformations, with boxes filled after or before them over part or all of a line:
  black, grey, black with an ExtGState opacity (in the page's resources or reached by reference),
  as rectangles or as drawn subpaths (closed or not, rotated), in every fill colour operator;
- pages of generated content, malformed included (confronta_contenuti_pdf.py makes it);
- pages with no text, with an inline image, with empty or several content streams, sharing a
  content stream, with a stream that does not inflate;
- files cut short, with a damaged cross-reference table, or with garbage inside.
"""

import argparse
import os
import random
import sys
import tempfile
import zlib

import comune
from confronta_contenuti_pdf import contenuto as contenuto_generato

PAROLE = ("il paziente Mario Rossi residente in via Garibaldi a Milano codice fiscale RSSMRA80A01F205X "
          "telefono 3331234567 dottoressa Anna Verdi terapia controllo entro trenta giorni").split()

FONT_SEMPLICE = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
FONT_COMPOSITO = ("<< /Type /Font /Subtype /Type0 /BaseFont /Helvetica /Encoding /Identity-H "
                  "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Helvetica "
                  "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>] >>")


def riga_di_testo(r):
    return " ".join(r.choice(PAROLE) for _ in range(r.randrange(1, 12)))


def escape(testo):
    return testo.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def colore_scuro(r):
    return r.choice(["0 g", "0.1 g", "0.2 g", "0.21 g", "0.5 g", "0 0 0 rg", "1 1 1 rg", "0.1 0.1 0.1 rg",
                     "0 0 0 1 k", "0 0 0 0 k", "/DeviceRGB cs", "/DeviceGray cs 0 sc", "0 sc", "0 0 0 scn",
                     "/P1 scn", "/Pattern cs /P1 scn", "/CS0 cs", "0.2 0.2 0.2 sc", "0 0 0 0 0 sc"])


def scena_di_testo(r):
    """Lines of text and boxes over them; returns the content."""
    pezzi = []
    corpo = r.choice([8, 10, 11, 12, 14, 0])
    y = 760
    righe = []
    if r.random() < 0.3:
        pezzi.append(r.choice(["1 0 0 1 20 -30 cm", "2 0 0 2 0 0 cm", "0 1 -1 0 600 0 cm", "0.5 0 0 0.5 10 10 cm"]))
    if r.random() < 0.3:
        pezzi.append("q " + colore_scuro(r) + " 40 700 300 20 re f Q")
    for _ in range(r.randrange(1, 12)):
        testo = riga_di_testo(r)
        x = r.choice([56, 72, 100])
        font = r.choice(["/F1", "/F1", "/F2"])
        mostra = r.randrange(5)
        if font == "/F2":
            stringa = "<" + "".join("%04X" % ord(c) for c in testo) + ">"
        else:
            stringa = "(" + escape(testo) + ")"
        if mostra == 0:
            operazione = f"[{stringa} {r.choice([-120, 250, -3000, 0])} {stringa}] TJ"
        elif mostra == 1:
            operazione = f"14 TL {stringa} '"
        elif mostra == 2:
            operazione = f"1 2 {stringa} \""
        else:
            operazione = f"{stringa} Tj"
        pezzi.append(f"BT {font} {corpo} Tf {x} {y} Td {operazione} ET")
        righe.append((x, y, len(testo)))
        y -= 18
    for _ in range(r.randrange(0, 6)):
        if not righe:
            break
        x, y, caratteri = r.choice(righe)
        larghezza = caratteri * 0.5 * max(corpo, 1) * r.choice([0.3, 0.5, 0.55, 0.6, 0.62, 0.7, 1.0, 1.2])
        altezza = max(corpo, 1) * r.choice([0.5, 1.0, 1.2])
        forma = r.randrange(5)
        if forma == 0:
            percorso = f"{x - 1} {y - 2} {larghezza:.2f} {altezza:.2f} re"
        elif forma == 1:
            percorso = f"{x - 1} {y - 2} m {x + larghezza:.2f} {y - 2} l {x + larghezza:.2f} {y + altezza:.2f} l {x - 1} {y + altezza:.2f} l h"
        elif forma == 2:
            percorso = f"{x - 1} {y - 2} m {x + larghezza:.2f} {y - 2} l {x + larghezza:.2f} {y + altezza:.2f} l {x - 1} {y + altezza:.2f} l {x - 1} {y - 2} l"
        elif forma == 3:
            centro = x + larghezza / 2
            percorso = f"{centro:.2f} {y - 10} m {x + larghezza:.2f} {y + 5} l {centro:.2f} {y + 20} l {x:.2f} {y + 5} l h"
        else:
            percorso = f"{x} {y} {larghezza:.2f} {altezza:.2f} re {x} {y - 30} 10 10 re"
        riempimento = r.choice(["f", "F", "f*", "B", "b*", "S", "n"])
        opacita = r.choice(["", "", "/GS1 gs ", "/GS2 gs ", "/GSX gs "])
        blocco = f"q {opacita}{colore_scuro(r)} {percorso} {riempimento} Q"
        if r.random() < 0.2:
            pezzi.insert(0, blocco)
        else:
            pezzi.append(blocco)
    return "\n".join(pezzi)


def risorse(r, oggetti):
    stati = "<< /GS1 << /ca 0.5 >> /GS2 << /ca 0.95 >> /GSX << /ca (x) >> >>"
    if r.random() < 0.2:
        oggetti.append(stati)
        stati = f"{len(oggetti)} 0 R"
    dizionario = f"<< /Font << /F1 3 0 R /F2 4 0 R >> /ExtGState {stati} >>"
    if r.random() < 0.2:
        oggetti.append(dizionario)
        return f"{len(oggetti)} 0 R"
    return dizionario


def flusso(r, dati, oggetti):
    if isinstance(dati, str):
        dati = dati.encode("latin-1", "replace")
    compresso = r.random() < 0.5
    guasto = r.random() < 0.02
    if compresso:
        dati = zlib.compress(dati)
        if guasto:
            dati = dati[:len(dati) // 2] + b"guasto"
    filtro = " /Filter /FlateDecode" if compresso else ""
    oggetti.append(b"<< /Length %d%s >>\nstream\n" % (len(dati), filtro.encode()) + dati + b"\nendstream")
    return len(oggetti)


def pdf(r):
    oggetti = [None, None, FONT_SEMPLICE, FONT_COMPOSITO]
    pagine = []
    condiviso = None
    for _ in range(r.randrange(0, 8)):
        k = r.random()
        if k < 0.55:
            contenuto = scena_di_testo(r)
        elif k < 0.8:
            contenuto = contenuto_generato(r)
        elif k < 0.85:
            contenuto = "q 100 0 0 100 0 0 cm /Im1 Do Q"
        elif k < 0.9:
            contenuto = "BT /F1 12 Tf 72 700 Td (prima) Tj ET BI /W 2 /H 2 /BPC 8 /CS /G ID \x80\x81\x82\x83 EI BT /F1 12 Tf 72 680 Td (dopo) Tj ET 0 g 70 675 100 20 re f"
        else:
            contenuto = ""
        if r.random() < 0.15 and condiviso is not None:
            contenuti = f"{condiviso} 0 R"
        elif r.random() < 0.2:
            parti = [contenuto[:len(contenuto) // 2], contenuto[len(contenuto) // 2:]]
            contenuti = "[" + " ".join(f"{flusso(r, p, oggetti)} 0 R" for p in parti) + "]"
        else:
            numero = flusso(r, contenuto, oggetti)
            condiviso = numero
            contenuti = f"{numero} 0 R"
        oggetti.append(None)
        numero_pagina = len(oggetti)
        oggetti[numero_pagina - 1] = (f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                                      f"/Resources {risorse(r, oggetti)} /Contents {contenuti} >>")
        pagine.append(numero_pagina)
    oggetti[0] = "<< /Type /Catalog /Pages 2 0 R >>"
    oggetti[1] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(f"{p} 0 R" for p in pagine), len(pagine))
    uscita = bytearray(b"%PDF-1.7\n")
    posizioni = []
    for i, oggetto in enumerate(oggetti):
        posizioni.append(len(uscita))
        corpo = oggetto if isinstance(oggetto, bytes) else oggetto.encode("latin-1", "replace")
        uscita += b"%d 0 obj\n" % (i + 1) + corpo + b"\nendobj\n"
    xref = len(uscita)
    uscita += b"xref\n0 %d\n0000000000 65535 f \n" % (len(oggetti) + 1)
    for posizione in posizioni:
        uscita += b"%010d 00000 n \n" % posizione
    info = r.choice(["", "/Author (Anna Verdi)", "/Title (Referto) /Producer (Prova)"])
    uscita += b"trailer\n<< /Size %d /Root 1 0 R /Info << %s >> >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(oggetti) + 1, info.encode(), xref)
    guasto = r.random()
    if guasto < 0.03:
        uscita = uscita[:r.randrange(len(uscita))]
    elif guasto < 0.06:
        uscita = uscita.replace(b"xref", b"xrfe", 1)
    elif guasto < 0.08:
        i = r.randrange(len(uscita))
        uscita[i:i + 10] = bytes(r.randrange(256) for _ in range(10))
    return bytes(uscita)


def compila_driver(albero, uscita):
    comune.compila("documenti.cpp", albero, uscita, ["core/documents/include", "packages/shared-types/include"],
                   ["core/documents/libmirvessa_documents.a", "packages/shared-types/libmirvessa_shared_types.a"],
                   comune.LIBRERIE_DOCUMENTI, ["-lz"], ["POINTERHOLDER_TRANSITION=4"])


def main():
    a = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    a.add_argument("--vecchio", required=True)
    a.add_argument("--nuovo", required=True)
    a.add_argument("--pdf", type=int, default=2000)
    a.add_argument("--seme", type=int, default=1)
    a.add_argument("--lavoro", default=None)
    a.add_argument("altri", nargs="*")
    o = a.parse_args()
    lavoro = o.lavoro or tempfile.mkdtemp(prefix="differenziale-pdf-")
    cartella = os.path.join(lavoro, "pdf")
    os.makedirs(cartella, exist_ok=True)
    r = random.Random(o.seme)
    percorsi = [os.path.abspath(p) for p in o.altri]
    for i in range(o.pdf):
        percorso = os.path.join(cartella, "generato%05d.pdf" % i)
        with open(percorso, "wb") as f:
            f.write(pdf(r))
        percorsi.append(percorso)
    elenco = os.path.join(lavoro, "elenco.txt")
    with open(elenco, "w") as f:
        f.write("".join(p + "\n" for p in percorsi))
    print(f"{len(percorsi)} PDF ({o.pdf} generati, seme {o.seme})", flush=True)
    vecchi, nuovi, diversi = comune.confronta(lavoro, o.vecchio, o.nuovo, compila_driver, elenco, b"\n--\n")
    errori = sum(1 for v in vecchi if b"\nERRORE " in v)
    avvisi = sum(v.count(b"redazione_grafica_non_sicura") for v in vecchi)
    lacune = sum(v.count(b'"motivo"') for v in vecchi)
    print(f"PDF confrontati: {min(len(vecchi), len(nuovi)) - 1}, errori: {errori}, avvisi di redazione: {avvisi}, "
          f"lacune: {lacune}, diversi: {len(diversi)}")
    comune.mostra(diversi, vecchi, nuovi)
    sys.exit(1 if diversi else 0)


if __name__ == "__main__":
    main()
