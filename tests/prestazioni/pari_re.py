#!/usr/bin/env python3
"""The naive peer the rule engine is measured against: ten common PII regular expressions of
Python's re over one file, each search over the whole text, the number of matches printed.

  pari_re.py testo.txt
"""

import re
import sys

ESPRESSIONI = [
    r"[\w.+-]+@[\w-]+\.[\w.-]+",                                  # e-mail
    r"(?:\+39[ ]?)?3\d{2}[ .-]?\d{6,7}",                          # mobile phone
    r"\b0\d{1,3}[ .-]?\d{5,8}\b",                                 # landline
    r"\b[A-Z]{6}\d{2}[A-Z]\d{2}[A-Z]\d{3}[A-Z]\b",                # codice fiscale
    r"\bIT\d{2}[ ]?[A-Z]\d{3}[ ]?\d{4}[ ]?\d{4}[ ]?\d{4}[ ]?\d{4}[ ]?\d{3}\b",  # IBAN
    r"\b\d{11}\b",                                                # partita IVA
    r"\b(?:\d{4}[ -]?){3}\d{4}\b",                                # card
    r"\b\d{5}\b",                                                 # CAP
    r"\b\d{1,2}/\d{1,2}/\d{2,4}\b",                               # date
    r"\b(?:Via|Viale|Piazza|Corso|Largo)\s+[A-Z]\w+(?:\s+\w+)*?\s+\d{1,4}\b",  # street address
]


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        testo = f.read()
    totale = 0
    for e in ESPRESSIONI:
        totale += len(re.findall(e, testo))
    print(totale)


if __name__ == "__main__":
    main()
