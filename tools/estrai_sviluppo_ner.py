#!/usr/bin/env python3
"""Takes the first entries of a fortune file (Debian's fortunes-it "italia") as plain text, for
the development set of the name recogniser (apps/ner/tests/data/sviluppo_annotato.txt).

    python3 tools/estrai_sviluppo_ner.py [fortune file] > entries.txt

Entries are separated by lines holding "%"; the output keeps that form. The file is read line by
line and reading stops at the end of entry LIMITE: the entries after it are kept aside for
measuring the recogniser and are never read, not even to count them. A line that is not UTF-8
is read as Latin-1.
"""
import sys

LIMITE = 2000
FILE_PREDEFINITO = "/usr/share/games/fortunes/italia"


def riga_di(dati):
    try:
        return dati.decode("utf-8")
    except UnicodeDecodeError:
        return dati.decode("latin-1")


def voci(percorso, limite=LIMITE):
    raccolte = []
    corrente = []
    with open(percorso, "rb") as file:
        for dati in file:
            riga = riga_di(dati).rstrip("\n")
            if riga == "%":
                raccolte.append(corrente)
                corrente = []
                if len(raccolte) == limite:
                    break
            else:
                corrente.append(riga)
    # A last entry without its closing "%" (only when the file has fewer entries than the limit).
    if len(raccolte) < limite and corrente:
        raccolte.append(corrente)
    return raccolte


def main():
    percorso = sys.argv[1] if len(sys.argv) > 1 else FILE_PREDEFINITO
    uscita = sys.stdout
    for righe in voci(percorso):
        for riga in righe:
            uscita.write(riga + "\n")
        uscita.write("%\n")


if __name__ == "__main__":
    main()
