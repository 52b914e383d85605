#!/usr/bin/env python3
"""Differential run of pseudonymisation and restore: two revisions, the same generated cases,
byte-for-byte equal protected texts, mappings and restore reports.

  confronta_pseudonimi.py --vecchio DIR --nuovo DIR [--casi N] [--ripristini N] [--grandi]
                          [--seme S] [--lavoro DIR]

DIR is a source tree with a build directory `build-rel` in which the libraries
mirvessa_pseudonymization, mirvessa_crypto and mirvessa_shared_types are built. The driver
pseudonimi.cpp (next to this script) is compiled against each tree, the generated cases are
protected (and the protected text restored) or restored by both and the outputs compared.

A case is a text with findings (repeated values, categories that share a label, spans that
overlap, nest, repeat, cut a character or run past the end) and now and then a mapping to continue;
the texts and the mapped values hold what a new placeholder must not be: placeholders and their
inner names ("[PERSONA_1]", "PERSONA_12"), with zeros before the number, inside longer words, as
labels that hold "_" ("CODICE_FISCALE_3"), followed by runs of digits past 64 bits, and runs of
thousands of them.

A restore case is an answer and a mapping made to meet each other: few names, so that one is
another's prefix or repeats; placeholders intact, bent (in bold, with blanks, angle brackets, bare),
cut, doubled, glued to each other or to letters, marks, joiners, stars and brackets; damaged
placeholders (empty, without brackets, with dots or blanks, beyond ASCII, of thousands of
characters), names cut in two by a placeholder; values that hold other entries' placeholders and
names, brackets, stars, blanks or nothing, or a piece of a name that a placeholder cut; now and then
lowered pattern limits. --grandi adds a few answers of hundreds of pages with thousands of entries,
and hostile ones: millions of blanks inside a bent form (past the engine's limit or short of it),
long words, runs of empty values side by side.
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


ETICHETTE_CORTE = ["PERSONA", "PERSONA_1", "A", "EMAIL", "X1", ""]
SEPARATORI = ["", " ", " ", "\n", ", ", "x", "è", "\u0301", "_", "1", "*", "**", "***", "[", "<", "]", ">",
              "\u00a0", "\u200d", "²", "\t", " e ", ". ", "- ", "\u3000", "é "]
DANNEGGIATI = ["", "[]", "[[]]", "PERSONA_1", "[[PERSONA_1]]", "[PERSONA_1", "PERSONA_1]", "[A.B_1]", "[PERSONA 1]",
               "[ PERSONA_1 ]", "[PERSONÀ_1]", "[x*y]", "[<A>]", "[A]B]", "[\nA]", "[é]", "[PERSONA_1\u0301]",
               "[\\b]", "[(?x)A]", "[A B]", "[_]", "[1]", "[PERSONA_1 ]"]
VALORI_RIPRISTINO = VALORI + ["", "", " ", "  ", "*", "**", "[", "<", "]", ">", "x[", "<b", "a*", "é", "\u00a0",
                              "\u0301", "_", "1", "PERSONA", "_1", "A", "**[", "]**", "\u200d", "Anna ", " Anna",
                              "\n"]


def nome_ripristino(r):
    etichetta = r.choice(ETICHETTE_CORTE)
    numero = r.choice(["1", "2", "12", "11", "21", "1_2", "0", "01", str(r.randrange(1, 30))])
    return etichetta + "_" + numero if etichetta else numero


def placeholder_ripristino(r):
    k = r.random()
    if k < 0.9:
        return "[%s]" % nome_ripristino(r)
    if k < 0.99:
        return r.choice(DANNEGGIATI)
    pezzo = r.choice(["A", "PERSONA_", "é"])
    return "[" + pezzo * (r.choice([200, 256, 257, 300, 5000, 40000]) // len(pezzo.encode("utf-8"))) + "]"


def forma_ripristino(r, nome):
    """The name as an answer may carry it: intact, bent, cut or only close to it."""
    k = r.random()
    if k < 0.45:
        return "[%s]" % nome
    spazi = r.choice([" ", "  ", "\n", "\u00a0", "\t ", "\u2003"])
    return r.choice([
        "**[%s]**", "**[" + spazi + "%s" + spazi + "]**", "<%s>", "<" + spazi + "%s" + spazi + ">", "[%s>", "<%s]",
        "%s", "%s", "[\n%s ]", "***[%s]***", "*[%s]*", "[%s", "%s]", "[[%s]]", "[" + spazi + "%s", "%s" + spazi + "]",
        "**<%s>**", "*<%s>*", "[%s]**", "**[%s]", "%sx", "x%s", "%s1", "<<%s>>", "[%s]]", "[ [%s] ]", "%s_",
    ]) % nome


def caso_ripristino(r):
    voci = r.choice([1, 1, 2, 3, 4, 6, 8, 12, 20]) if r.random() < 0.97 else r.randrange(30, 300)
    mapping = [placeholder_ripristino(r) for _ in range(voci)]
    if r.random() < 0.15 and mapping:
        mapping.append(r.choice(mapping))
    nomi = [p[1:-1] if p.startswith("[") and p.endswith("]") else p for p in mapping]
    nomi_usati = nomi + [nome_ripristino(r) for _ in range(3)]
    valori = []
    for _ in mapping:
        k = r.random()
        if k < 0.6:
            valori.append(r.choice(VALORI_RIPRISTINO))
        elif k < 0.8:
            altro = r.choice(nomi_usati)
            valori.append(r.choice(["detto [%s]", "%s", "<%s>", "%sx", "x%s", "[%s", "%s]", "*[ %s", "a %s b"]) % altro)
        elif k < 0.9:
            valori.append(r.choice(VALORI_RIPRISTINO) + r.choice(SEPARATORI) + r.choice(VALORI_RIPRISTINO))
        else:
            altro = r.choice(nomi_usati)
            inizio = r.randrange(len(altro) + 1)
            valori.append(altro[inizio:r.randrange(inizio, len(altro) + 1)])
    pezzi = []
    for _ in range(r.randrange(1, 30) if voci < 30 else voci * 2):
        k = r.random()
        if k < 0.55:
            pezzi.append(forma_ripristino(r, r.choice(nomi_usati)))
        elif k < 0.65:
            pezzi.append(r.choice(valori))
        elif k < 0.7:
            pezzi.append(r.choice(mapping))
        elif k < 0.78:
            # A name cut by a placeholder, whose value may mend it.
            nome = r.choice(nomi_usati)
            taglio = r.randrange(len(nome) + 1)
            pezzi.append(nome[:taglio] + r.choice(mapping) + nome[r.randrange(taglio, len(nome) + 1):])
        else:
            pezzi.append(r.choice(["il", "e", "di", "à", "perché", "Carla", "PERSONA", "_", "**", "[", "<", "]", ">"]))
        pezzi.append(r.choice(SEPARATORI))
    risposta = "".join(pezzi)
    limite = 0
    if r.random() < 0.02:
        limite = r.choice([1, 2, 10, 100, 1000])
    return (risposta.encode("utf-8"), [(p.encode("utf-8"), v.encode("utf-8")) for p, v in zip(mapping, valori)],
            limite)


def casi_grandi(r):
    """Answers of hundreds of pages and hostile ones, as (answer, mapping, limit)."""
    grandi = []
    for pagine in (400, 400, 100):
        mapping = []
        numeri = {}
        pezzi = []
        for pagina in range(pagine):
            for _ in range(40):
                pezzi.append(" ".join(r.choice(["il", "la", "di", "contratto", "città", "perché", "parte"])
                                      for _ in range(11)))
                if r.random() < 0.11:
                    etichetta = r.choice(["PERSONA", "CODICE_FISCALE", "EMAIL", "TELEFONO"])
                    numeri[etichetta] = numeri.get(etichetta, 0) + 1
                    nome = "%s_%d" % (etichetta, numeri[etichetta])
                    mapping.append(("[%s]" % nome, r.choice(VALORI_RIPRISTINO + ["Mario Rossi", "[PERSONA_3]"])))
                    pezzi.append(forma_ripristino(r, nome) if r.random() < 0.1 else "[%s]" % nome)
                if mapping and r.random() < 0.05:
                    pezzi.append(r.choice(mapping)[0])
                pezzi.append("\n")
            pezzi.append("Pagina %d\n\n" % (pagina + 1))
        grandi.append(("".join(pezzi), mapping, 0))
    persona = [("[PERSONA_1]", "Carla"), ("[PERSONA_12]", "Luigi")]
    for spazi in (10_000_000, 1_500_000, 999_999):
        grandi.append(("[PERSONA_1" + " " * spazi + "x e PERSONA_1 e [PERSONA_12]", persona, 0))
        grandi.append(("[" + " " * spazi + "PERSONA_1 ] e PERSONA_12", persona, 0))
    grandi.append(("[PERSONA_1" + "\u00a0" * 5_000_001 + "x PERSONA_1", persona, 0))
    grandi.append(("A" * 1_000_000 + "[PERSONA_1]" + "B" * 1_000_000 + " PERSONA_12", persona, 0))
    vuoti = [("[A_%d]" % i, "") for i in range(300)]
    grandi.append(("x" + "".join(p for p, _ in vuoti) * 20 + "A_7 y", vuoti, 0))
    grandi.append((" ".join("PERSONA_%d" % i for i in range(1, 5000)),
                   [("[PERSONA_%d]" % i, "detto PERSONA_%d" % (i + 1)) for i in range(1, 5000)], 0))
    return [(a.encode("utf-8"), [(p.encode("utf-8"), v.encode("utf-8")) for p, v in m], limite)
            for a, m, limite in grandi]


def scrivi_ripristino(f, risposta, mapping, limite):
    f.write(b"R %d %d %d\n" % (len(risposta), len(mapping), limite))
    f.write(risposta + b"\n")
    for placeholder, valore in mapping:
        f.write(b"%d %d\n" % (len(placeholder), len(valore)) + placeholder + b"\n" + valore + b"\n")


def genera(percorso, quanti, ripristini, grandi, seme):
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
        for _ in range(ripristini):
            scrivi_ripristino(f, *caso_ripristino(r))
        if grandi:
            for caso_grande in casi_grandi(r):
                scrivi_ripristino(f, *caso_grande)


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
    a.add_argument("--ripristini", type=int, default=100_000)
    a.add_argument("--grandi", action="store_true")
    a.add_argument("--seme", type=int, default=1)
    a.add_argument("--lavoro", default=None)
    o = a.parse_args()
    lavoro = o.lavoro or tempfile.mkdtemp(prefix="differenziale-pseudonimi-")
    os.makedirs(lavoro, exist_ok=True)
    casi = os.path.join(lavoro, "casi.bin")
    genera(casi, o.casi, o.ripristini, o.grandi, o.seme)
    print(f"{o.casi} casi di protezione e {o.ripristini} di ripristino generati"
          f"{' con quelli grandi' if o.grandi else ''} (seme {o.seme}), {os.path.getsize(casi)} byte", flush=True)
    vecchi, nuovi, diversi = comune.confronta(lavoro, o.vecchio, o.nuovo, compila_driver, casi, b"\n--\n")
    errori = sum(v.startswith(b"errore ") or b"\nerrore " in v for v in vecchi)
    print(f"casi confrontati: {min(len(vecchi), len(nuovi)) - 1}, ripristini finiti in errore: {errori}, "
          f"diversi: {len(diversi)}")
    comune.mostra(diversi, vecchi, nuovi, quanti=3)
    sys.exit(1 if diversi else 0)


if __name__ == "__main__":
    main()
