#!/usr/bin/env python3
"""Differential run of pseudonymisation: two revisions, the same generated cases, byte-for-byte
equal protected texts and mappings.

  confronta_pseudonimi.py --vecchio DIR --nuovo DIR [--casi N] [--seme S] [--lavoro DIR]

DIR is a source tree with a build directory `build-rel` in which the libraries
mirvessa_pseudonymization, mirvessa_crypto and mirvessa_shared_types are built. The driver
pseudonimi.cpp (next to this script) is compiled against each tree, the generated cases are
protected by both and the outputs compared.

A case is a text with findings (repeated values, categories that share a label, spans that
overlap, nest, repeat, cut a character or run past the end) and now and then a mapping to continue;
the texts and the mapped values hold what a new placeholder must not be: placeholders and their
inner names ("[PERSONA_1]", "PERSONA_12"), with zeros before the number, inside longer words, as
labels that hold "_" ("CODICE_FISCALE_3"), followed by runs of digits past 64 bits, and runs of
thousands of them.
"""

import argparse
import os
import random
import sys
import tempfile

import comune

ETICHETTE = ["PERSONA", "EMAIL", "TELEFONO", "CODICE_FISCALE", "IBAN", "INDIRIZZO", "DATA", "LUOGO",
             "ORGANIZZAZIONE", "PARTITA_IVA"]
VALORI = ["Mario Rossi", "Rossi", "Anna", "anna@example.it", "333 1234567", "RSSMRA80A01H501U",
          "Via Roma 12", "Milano", "IT60X0542811101000000123456", "città", "Zoë", "X"]


def nome_interno(r):
    etichetta = r.choice(ETICHETTE)
    numero = r.choice(["1", "2", "3", "12", "012", "0", "05", "1" + "9" * r.randrange(18, 30),
                       str(r.randrange(1, 40)), "18446744073709551615"])
    forma = r.randrange(6)
    if forma == 0:
        return "[%s_%s]" % (etichetta, numero)
    if forma == 1:
        return "X%s_%s" % (etichetta, numero)
    if forma == 2:
        return "%s_%s" % (etichetta[r.randrange(len(etichetta)):], numero)
    if forma == 3:
        return "%s_ %s" % (etichetta, numero)
    return "%s_%s" % (etichetta, numero)


def testo(r):
    pezzi = []
    for _ in range(r.randrange(1, 40)):
        k = r.random()
        if k < 0.4:
            pezzi.append(r.choice(VALORI))
        elif k < 0.7:
            pezzi.append(nome_interno(r))
        else:
            pezzi.append(r.choice(["il", "e", "di", "à", "perché", "\n", "  ", ",", "."]))
        pezzi.append(r.choice([" ", " ", "\n", ", ", ""]))
    if r.random() < 0.02:
        pezzi.append(" ".join("PERSONA_%d" % i for i in range(1, r.randrange(9990, 10010))))
    return "".join(pezzi)


def caso(r):
    t = testo(r)
    b = t.encode("utf-8")
    trovate = []
    for v in VALORI:
        e = v.encode("utf-8")
        da = b.find(e)
        while da >= 0 and r.random() < 0.9:
            trovate.append((r.randrange(77), da, da + len(e)))
            da = b.find(e, da + 1)
    for _ in range(r.randrange(0, 8)):
        inizio = r.randrange(len(b) + 2)
        trovate.append((r.randrange(77), inizio, inizio + r.randrange(-2, 20)))
    r.shuffle(trovate)
    mapping = []
    if r.random() < 0.4:
        for _ in range(r.randrange(1, 6)):
            placeholder = r.choice(["[%s_%d]" % (r.choice(ETICHETTE), r.randrange(1, 30)), "[PERSONA_x]", "PERSONA",
                                    "[PERSONA_+3]", "[PERSONA_18446744073709551615]", "[[EMAIL_2]]"])
            valore = r.choice(VALORI + [nome_interno(r), "detto " + nome_interno(r)])
            mapping.append((placeholder.encode(), valore.encode("utf-8")))
    return b, [(c, a, max(0, z)) for c, a, z in trovate], mapping


def genera(percorso, quanti, seme):
    r = random.Random(seme)
    with open(percorso, "wb") as f:
        for _ in range(quanti):
            b, trovate, mapping = caso(r)
            f.write(b"%d %d %d\n" % (len(b), len(trovate), len(mapping)))
            f.write(b + b"\n")
            for categoria, inizio, fine in trovate:
                f.write(b"%d %d %d\n" % (categoria, inizio, fine))
            for placeholder, valore in mapping:
                f.write(b"%d %d\n" % (len(placeholder), len(valore)) + placeholder + b"\n" + valore + b"\n")


def compila_driver(albero, uscita):
    comune.compila("pseudonimi.cpp", albero, uscita,
                   ["core/pseudonymization/include", "packages/shared-types/include", "packages/crypto/include"],
                   ["core/pseudonymization/libmirvessa_pseudonymization.a", "packages/crypto/libmirvessa_crypto.a",
                    "packages/shared-types/libmirvessa_shared_types.a"], librerie=["-lcrypto"])


def main():
    a = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    a.add_argument("--vecchio", required=True)
    a.add_argument("--nuovo", required=True)
    a.add_argument("--casi", type=int, default=100_000)
    a.add_argument("--seme", type=int, default=1)
    a.add_argument("--lavoro", default=None)
    o = a.parse_args()
    lavoro = o.lavoro or tempfile.mkdtemp(prefix="differenziale-pseudonimi-")
    os.makedirs(lavoro, exist_ok=True)
    casi = os.path.join(lavoro, "casi.bin")
    genera(casi, o.casi, o.seme)
    print(f"{o.casi} casi generati (seme {o.seme}), {os.path.getsize(casi)} byte", flush=True)
    vecchi, nuovi, diversi = comune.confronta(lavoro, o.vecchio, o.nuovo, compila_driver, casi, b"\n--\n")
    voci = sum(v.count(b"\n") - 1 for v in vecchi)
    print(f"casi confrontati: {min(len(vecchi), len(nuovi)) - 1}, voci di mapping: {voci}, diversi: {len(diversi)}")
    comune.mostra(diversi, vecchi, nuovi, quanti=3)
    sys.exit(1 if diversi else 0)


if __name__ == "__main__":
    main()
