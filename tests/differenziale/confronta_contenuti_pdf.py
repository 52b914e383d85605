#!/usr/bin/env python3
"""Differential run of the reading of PDF page content: two revisions, the same generated contents,
byte-for-byte equal operations.

  confronta_contenuti_pdf.py --vecchio DIR --nuovo DIR [--contenuti N] [--seme S] [--lavoro DIR]

DIR is a source tree with a build directory `build-rel` in which the libraries mirvessa_documents
and mirvessa_shared_types are built. The driver contenuti_pdf.cpp (next to this script) is compiled
against each tree, the generated contents are parsed by both and the operations compared.

The contents mix the operators of text and graphics with operands of every kind and their
malformed neighbours: integers past 64 bits, reals without digits before or after the point,
signs doubled, strings with escapes, octal codes, nested and unbalanced parentheses, carriage
returns and line continuations, hexadecimal strings odd or with stray characters, names with
"#" codes (valid, stray, "#00"), arrays and dictionaries nested deep or left open, braces, stray
closing tokens, runs of bad tokens inside arrays, comments, every kind of white space (NUL, form
feed, vertical tab), inline images, bytes above 127, and contents cut at any byte.
"""

import argparse
import os
import random
import sys
import tempfile

import comune

OPERATORI = ["BT", "ET", "Tj", "TJ", "'", "\"", "Td", "TD", "Tm", "T*", "TL", "Tf", "Tc", "Tw", "re", "f", "F",
             "f*", "B", "b*", "q", "Q", "cm", "g", "G", "rg", "RG", "k", "K", "sc", "scn", "cs", "CS", "gs", "m",
             "l", "c", "h", "S", "s", "n", "W", "Do", "BDC", "EMC", "BMC", "d0", "sh", "BX", "EX", "EI",
             "BI", "true", "false", "null", "IDx", "xID", "R", "obj", "endobj"]
SPAZI = [" ", " ", " ", "\n", "\r\n", "\r", "\t", "\f", "\v", "\x00", "  ", "\n\n"]


def numero(r):
    k = r.randrange(14)
    if k == 0:
        return str(r.randrange(-1000, 1000))
    if k == 1:
        return "%.*f" % (r.randrange(0, 6), r.uniform(-1000, 1000))
    if k == 2:
        return r.choice(["5.", ".5", "-.5", "+.5", "+5", "-0", "-0.", "0.0", "00012", "+-5", "--3", "1.2.3",
                         "1e5", "5..", ".", "+", "-", "+.", "-.", "0x10", "1,5"])
    if k == 3:
        # Past 64 bits now and then: the content is then unreadable from there on.
        if r.random() < 0.05:
            return str(r.choice([9223372036854775808, -9223372036854775809, 10 ** 20, 10 ** 40]))
        return str(r.choice([9223372036854775807, -9223372036854775808, 4294967296, -2147483649]))
    if k == 4:
        return "1" + "0" * r.randrange(300, 400) + ".5"
    if k == 5:
        return "0." + "0" * r.randrange(300, 400) + "1"
    if k == 6:
        return "".join(r.choice("0123456789") for _ in range(r.randrange(1, 19 if r.random() < 0.98 else 25)))
    return str(r.choice([0, 1, 0.2, 0.5, 0.9, 10, 12, 72, 700, 1000, -120, 0.299]))


def stringa(r):
    k = r.randrange(8)
    corpo = []
    for _ in range(r.randrange(0, 20)):
        c = r.random()
        if c < 0.5:
            corpo.append(r.choice("abcdefgh ABC Mario Rossi 0123456789 àè"))
        elif c < 0.6:
            corpo.append("\\" + r.choice("nrtbf()\\x\n\r" + "01234567") + r.choice(["", "7", "77", "8", "a"]))
        elif c < 0.7:
            corpo.append(r.choice(["(", ")", "()", "(()", "(a)"]))
        elif c < 0.8:
            corpo.append(r.choice(["\r", "\n", "\r\n", "\\\r\n", "\\\r", "\\\n"]))
        elif c < 0.9:
            corpo.append("\\" + "".join(r.choice("01234567") for _ in range(r.randrange(1, 5))))
        elif c < 0.95:
            corpo.append(chr(r.randrange(0, 256)))
    testo = "".join(corpo)
    if k == 0:
        return "(" + testo  # left open
    if k == 1:
        return "<" + "".join(r.choice("0123456789abcdefABCDEF  \n\t") for _ in range(r.randrange(0, 12))) + \
            r.choice([">", ">", "g>", "", "\x00>", ")>"])
    if k == 2:
        return "(" + " " * r.randrange(0, 3) + "\x00" * r.randrange(0, 3) + ")"
    return "(" + testo + ")"


def nome(r):
    parti = ["/"]
    for _ in range(r.randrange(0, 6)):
        c = r.random()
        if c < 0.6:
            parti.append(r.choice(["F1", "GS0", "Device", "DeviceRGB", "P1", "a", "Type0", "é", "Im1"]))
        elif c < 0.8:
            parti.append("#" + r.choice(["41", "20", "00", "4", "g", "", "#", "4g", "2F", "ff"]))
        else:
            parti.append(chr(r.randrange(33, 127)))
    return "".join(parti)


def valore(r, profondita=0):
    k = r.randrange(12)
    if k < 4:
        return numero(r)
    if k < 6:
        return stringa(r)
    if k < 7:
        return nome(r)
    if k < 8 and profondita < 4:
        aperti = r.random() < 0.1
        return "[" + " ".join(valore(r, profondita + 1) for _ in range(r.randrange(0, 8))) + ("" if aperti else "]")
    if k < 9 and profondita < 4:
        return "<<" + " ".join(nome(r) + " " + valore(r, profondita + 1) for _ in range(r.randrange(0, 4))) + \
            r.choice([">>", ">>", ">", ""])
    if k < 10:
        return r.choice([")", ">", "]", ">>", "{", "}", "true", "false", "null", "%commento\n", "%fine"])
    if k < 11:
        return r.choice(OPERATORI)
    return "".join(chr(r.randrange(0, 256)) for _ in range(r.randrange(1, 4)))


def contenuto(r):
    pezzi = []
    k = r.random()
    if k < 0.05:
        pezzi.append("[" * r.randrange(400, 600) + "(a)" + "]" * r.randrange(400, 600) + " Tj (b) Tj")
    elif k < 0.1:
        pezzi.append("[ " + " ".join(r.choice([")", ">", "}", "{", "(x)", "1", "/A"]) for _ in range(r.randrange(5, 30))) +
                     " ] TJ")
    elif k < 0.13:
        pezzi.append("BI /W 1 /H 1 /BPC 8 /CS /G ID " + "".join(chr(r.randrange(256)) for _ in range(r.randrange(0, 20))) +
                     r.choice([" EI ", "EI", " EI"]) + "(dopo) Tj")
    for _ in range(r.randrange(1, 30)):
        for _ in range(r.randrange(0, 7)):
            pezzi.append(valore(r))
            pezzi.append(r.choice(SPAZI))
        pezzi.append(r.choice(OPERATORI))
        pezzi.append(r.choice(SPAZI))
    testo = "".join(pezzi)
    b = testo.encode("latin-1", "replace")
    if r.random() < 0.3:
        b = b[:r.randrange(len(b) + 1)]
    return b


def genera(percorso, quanti, seme):
    r = random.Random(seme)
    with open(percorso, "wb") as f:
        for _ in range(quanti):
            b = contenuto(r)
            f.write(b"%d\n" % len(b))
            f.write(b)


def compila_driver(albero, uscita):
    comune.compila("contenuti_pdf.cpp", albero, uscita,
                   ["core/documents/src", "core/documents/include", "packages/shared-types/include"],
                   ["core/documents/libmirvessa_documents.a", "packages/shared-types/libmirvessa_shared_types.a"],
                   comune.LIBRERIE_DOCUMENTI, ["-lz"], ["POINTERHOLDER_TRANSITION=4"])


def main():
    a = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    a.add_argument("--vecchio", required=True)
    a.add_argument("--nuovo", required=True)
    a.add_argument("--contenuti", type=int, default=200_000)
    a.add_argument("--seme", type=int, default=1)
    a.add_argument("--lavoro", default=None)
    o = a.parse_args()
    lavoro = o.lavoro or tempfile.mkdtemp(prefix="differenziale-contenuti-")
    os.makedirs(lavoro, exist_ok=True)
    contenuti = os.path.join(lavoro, "contenuti.bin")
    genera(contenuti, o.contenuti, o.seme)
    print(f"{o.contenuti} contenuti generati (seme {o.seme}), {os.path.getsize(contenuti)} byte", flush=True)
    vecchi, nuovi, diversi = comune.confronta(lavoro, o.vecchio, o.nuovo, compila_driver, contenuti, b"--\n")
    operazioni = sum(v.count(b"\n") - 1 for v in vecchi if v)
    illeggibili = sum(1 for v in vecchi if v.endswith(b"non letto\n"))
    print(f"contenuti confrontati: {min(len(vecchi), len(nuovi)) - 1}, operazioni: {operazioni}, "
          f"illeggibili: {illeggibili}, diversi: {len(diversi)}")
    comune.mostra(diversi, vecchi, nuovi)
    sys.exit(1 if diversi else 0)


if __name__ == "__main__":
    main()
