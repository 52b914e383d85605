#!/usr/bin/env python3
"""Differential run of name propagation: two revisions, the same generated cases, byte-for-byte
equal findings.

  confronta_propagazione.py --vecchio DIR --nuovo DIR [--casi N] [--seme S] [--lavoro DIR]

DIR is a source tree with a build directory `build-rel` in which the libraries mirvessa_detection
and mirvessa_shared_types are built. The driver propagazione.cpp (next to this script) is compiled
against each tree, the generated cases are run through both and the outputs compared.

A case is a text rich in person names and the findings an earlier stage would hand over: names
repeated in their several shapes (surname alone, surname first, in capitals, "nome.cognome" and
"nome_cognome", with particles and articles), in other cases and accents, with letters whose case
PCRE2 folds unlike ASCII (long s, Kelvin sign, dotted and dotless i, sharp s, final sigma, title
case), inside longer words, glued to digits, apostrophes and hyphens, next to punctuation, line
breaks, tabs and table bars, after titles and greetings, at the head of chat and list lines, names
that overlap one another, runs of the same name, and spans already taken by other findings.
"""

import argparse
import os
import random
import sys
import tempfile

import comune

NOMI = ["Mario", "Anna", "Luca", "Giulia", "Rosa", "Bruno", "Nicolò", "Zoë", "José", "Élise", "Ugo",
        "Anna Maria", "Maria-Anna", "Gianluca", "Viola", "Celeste", "Stella", "Franco", "Sole", "Ilaria",
        "İlker", "Irmak", "Ksenia", "Sanſone", "Σοφία", "Ǆemal", "Ǉubica", "Weiß", "Øystein", "Ålesund"]
COGNOMI = ["Rossi", "Bianchi", "De Luca", "Di Stefano", "D'Angelo", "D’Amico", "La Rosa", "Lo Russo",
           "Costa", "Gallo", "Marino", "Conti", "Greco", "Van der Berg", "Dell'Acqua", "O'Brien", "Mc Donald",
           "De Rosa", "Santa Maria", "Esposito", "Rossi-Bianchi", "Nuñez", "Čapek", "Straße", "Παπαδόπουλος",
           "Kelvin", "Ross", "Bruni", "Neri", "Dalla Costa", "Del Monte", "Romano", "Villa", "Leone"]
TITOLI = ["Sig.", "Sig.ra", "sig", "Dott.", "dott.ssa", "Avv.", "Prof.", "ing", "Mr", "Herr", "DR.", "Geom"]
SALUTI = ["Ciao", "ciao", "Grazie,", "Buongiorno", "Salve", "Caro", "ok", "OK"]
PAROLE = ("il la di che e per non una con sono del della al nel come anche contratto pagamento fattura "
          "ufficio pratica rosa costa sole villa bruno conte rossi stella ha detto scritto oggi domani "
          "città perché già così però è più").split()
PUNTEGGIATURA = [" ", " ", " ", "  ", "\t", " \t ", ", ", ". ", "; ", ": ", "! ", "? ", "\n", "\r\n", "\n\n",
                 " (", ") ", " «", "» ", " \"", "\" ", " “", "” ", "/", " | ", "|", "\t|\t", " - ", "-", "'",
                 "’", "\u00A0", "\u2003", ".", "_", "@", "2", "x", "", "\u0301"]
LETTERE_STRANE = ["ſ", "\u212A", "\u0130", "\u0131", "ß", "\u1E9E", "ς", "σ", "Σ", "ǅ", "Ǆ", "ǆ", "\u0345",
                  "ι", "\u1FBE", "µ", "μ", "Å", "\u212B", "Ω", "\u2126", "é", "e\u0301", "ﬁ"]


def variante_di_caso(r, s):
    k = r.randrange(8)
    if k == 0:
        return s.upper()
    if k == 1:
        return s.lower()
    if k == 2:
        return s.title()
    if k == 3:
        return "".join(c.upper() if r.random() < 0.5 else c.lower() for c in s)
    if k == 4:
        # A letter that folds unlike its ASCII look-alike.
        sostituti = {"s": "ſ", "S": "ſ", "k": "\u212A", "K": "\u212A", "i": "\u0131", "I": "\u0130",
                     "ss": "ß", "SS": "\u1E9E", "σ": "ς", "a": "\u00E0", "e": "\u00E8", "o": "\u00F3"}
        chiave = r.choice(list(sostituti))
        return s.replace(chiave, sostituti[chiave], 1)
    return s


def persona(r):
    nome = r.choice(NOMI)
    cognome = r.choice(COGNOMI)
    k = r.randrange(10)
    if k == 0:
        return nome
    if k == 1:
        return cognome
    if k == 2:
        return r.choice(TITOLI) + " " + nome + " " + cognome
    if k == 3:
        return nome + " " + r.choice(NOMI) + " " + cognome
    if k == 4:
        return (nome + " " + cognome).upper()
    if k == 5:
        return nome + " " + cognome.upper()
    if k == 6:
        # A name whose words repeat: its forms overlap their own occurrences.
        return nome + " " + nome + r.choice(["", " " + nome, " " + cognome])
    return nome + " " + cognome


def forma_nel_testo(r, nome):
    """One shape in which a name shows up again in the text."""
    parti = nome.split()
    senza_titolo = [p for p in parti if p not in TITOLI] or parti
    k = r.randrange(14)
    if k == 0:
        return senza_titolo[-1]
    if k == 1:
        return senza_titolo[0]
    if k == 2:
        return " ".join(senza_titolo[-1:] + senza_titolo[:-1])
    if k == 3:
        return ".".join([senza_titolo[0], "".join(senza_titolo[1:])]).lower()
    if k == 4:
        return "_".join(["".join(senza_titolo[1:]) or senza_titolo[0], senza_titolo[0]])
    if k == 5:
        return variante_di_caso(r, " ".join(senza_titolo))
    if k == 6:
        return r.choice(["", "x", "X", "2", "-", "à", "Anna-", "l'", "d'"]) + r.choice(senza_titolo) + \
            r.choice(["", "a", "2", "'s", "-x", "’o", "-", "'", "."])
    if k == 7:
        # The same piece over and over, apart or glued: overlapping matches of one form.
        pezzo = r.choice(senza_titolo)
        return r.choice(["", "", "X", "x", "l'", "-", "2"]) + \
            r.choice([" ", "", "  ", "\t", ".", "_"]).join([pezzo] * r.randrange(2, 6))
    if k == 8:
        return r.choice(TITOLI) + r.choice([" ", "  ", "\t", ""]) + r.choice(senza_titolo)
    if k == 9:
        return r.choice(SALUTI) + " " + r.choice(senza_titolo) + r.choice(["!", ",", ".", "", " e", ":"])
    if k == 10:
        return r.choice(["- ", "* ", "• ", "1. ", "[12:01] ", "[Team] ", "3/4/24, 10:15 - ", ""]) + \
            r.choice(senza_titolo) + r.choice([":", ",", "", " ciao", ": ok"])
    if k == 11:
        return "|" + r.choice([" ", ""]) + r.choice(senza_titolo) + r.choice([" ", ""]) + "|"
    if k == 12:
        return r.choice(LETTERE_STRANE).join(r.sample(senza_titolo, min(2, len(senza_titolo))))
    return r.choice([" ", "  ", " \t", "\t"]).join(senza_titolo)


def testo_e_nomi(r):
    nomi = [persona(r) for _ in range(r.randrange(1, 6))]
    pezzi = []
    for _ in range(r.randrange(3, 40)):
        k = r.random()
        if k < 0.35:
            pezzi.append(r.choice(PAROLE) if r.random() < 0.8 else variante_di_caso(r, r.choice(PAROLE)))
        elif k < 0.45:
            pezzi.append(r.choice(nomi))
        elif k < 0.9:
            pezzi.append(forma_nel_testo(r, r.choice(nomi)))
        elif k < 0.95:
            pezzi.append(r.choice(LETTERE_STRANE) + r.choice(PAROLE))
        else:
            pezzi.append(r.choice(["mario.rossi@example.it", "tel. 333 1234567", "Via Roma 12", "RSSMRA80A01H501U"]))
        pezzi.append(r.choice(PUNTEGGIATURA))
    testo = "".join(pezzi)
    if r.random() < 0.05:
        testo = testo * r.randrange(2, 30)
    return testo, nomi


def entita(r, testo, nomi):
    """The findings of an earlier stage: names at one of their occurrences, names whose value is not
    the text of their span, other categories over parts of the text."""
    b = testo.encode("utf-8")
    risultato = []
    for nome in nomi:
        v = nome.encode("utf-8")
        dove = b.find(v)
        categoria = r.choice([0, 1, 2, 2, 2])
        sorgente = r.randrange(6)
        if dove >= 0 and r.random() < 0.8:
            risultato.append((categoria, sorgente, dove, dove + len(v), v))
        else:
            inizio = r.randrange(len(b) + 1)
            risultato.append((categoria, sorgente, inizio, min(len(b), inizio + r.randrange(0, 10)), v))
    for _ in range(r.randrange(0, 4)):
        inizio = r.randrange(len(b) + 1)
        fine = min(len(b), inizio + r.randrange(0, 30))
        # The span may cut a character; the value is always whole characters.
        valore = b[inizio:fine].decode("utf-8", "ignore").encode("utf-8")
        risultato.append((r.choice([3, 4, 5, 10, 20, 0, 2]), r.randrange(6), inizio, fine, valore))
    r.shuffle(risultato)
    return risultato


def genera(percorso, quanti, seme):
    r = random.Random(seme)
    with open(percorso, "wb") as f:
        for _ in range(quanti):
            testo, nomi = testo_e_nomi(r)
            b = testo.encode("utf-8")
            trovate = entita(r, testo, nomi)
            f.write(b"%d %d\n" % (len(b), len(trovate)))
            f.write(b + b"\n")
            for categoria, sorgente, inizio, fine, valore in trovate:
                f.write(b"%d %d %d %d %d\n" % (categoria, sorgente, inizio, fine, len(valore)))
                f.write(valore + b"\n")


def compila_driver(albero, uscita):
    comune.compila("propagazione.cpp", albero, uscita, ["core/detection/include", "packages/shared-types/include"],
                   ["core/detection/libmirvessa_detection.a", "packages/shared-types/libmirvessa_shared_types.a"])


def main():
    a = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    a.add_argument("--vecchio", required=True)
    a.add_argument("--nuovo", required=True)
    a.add_argument("--casi", type=int, default=200_000)
    a.add_argument("--seme", type=int, default=1)
    a.add_argument("--lavoro", default=None)
    o = a.parse_args()
    lavoro = o.lavoro or tempfile.mkdtemp(prefix="differenziale-propagazione-")
    os.makedirs(lavoro, exist_ok=True)
    casi = os.path.join(lavoro, "casi.bin")
    genera(casi, o.casi, o.seme)
    print(f"{o.casi} casi generati (seme {o.seme}), {os.path.getsize(casi)} byte", flush=True)
    vecchi, nuovi, diversi = comune.confronta(lavoro, o.vecchio, o.nuovo, compila_driver, casi, b"--\n")
    trovate = sum(v.count(b"\n") for v in vecchi)
    print(f"casi confrontati: {min(len(vecchi), len(nuovi)) - 1}, nomi propagati: {trovate}, "
          f"diversi: {len(diversi)}")
    comune.mostra(diversi, vecchi, nuovi)
    sys.exit(1 if diversi else 0)


if __name__ == "__main__":
    main()
