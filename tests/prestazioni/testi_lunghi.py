#!/usr/bin/env python3
"""Long texts for measuring the rule engine as a whole process (mirvessa-scan).

  testi_lunghi.py TIPO MEBIBYTE [--seme S] > testo.txt

TIPO:
  denso      Italian letters, contracts and forms wrapped at 78 columns, with a personal datum
             every 80-300 bytes: names, codici fiscali, IBANs, partite IVA, e-mails, phones,
             addresses, birth data.
  lettera    samples/lettera.txt over and over.
  telefoni   one phone number per line.
  codici     one codice fiscale per line.
  contratto  a contract of 400 pages, or of --pagine N (MEBIBYTE is ignored); with --una-riga as
             one line. The first pages of a longer contract are those of a shorter one.
  piegati    lines "CF: <codice> tel <telefono>" with no-break spaces and a zero-width space.
  lettera_nbsp   the letter with a no-break space before every "Roma".
  denso_piegato  the dense text with special spaces, soft hyphens and zero-width characters
             inside numbers.
  cifre      runs of digits of every length up to the whole text (one run of MEBIBYTE with
             --una-riga), with letters, separators, "IT", "+39", dotted groups and digits of other
             scripts between and inside them.
  riga       one short line (MEBIBYTE is ignored).
"""

import argparse
import os
import random
import sys

QUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(QUI, "..", "differenziale"))
from confronta import LETTERE, controllo_cf, mod97  # noqa: E402  (the check characters of the differential)

MESI = "ABCDEHLMPRST"

NOMI = ["Mario", "Luigi", "Giulia", "Francesca", "Marco", "Alessandro", "Chiara", "Paolo", "Elena",
        "Giovanni", "Anna", "Stefano", "Laura", "Roberto", "Silvia", "Andrea", "Federica", "Matteo"]
COGNOMI = ["Rossi", "Bianchi", "Verdi", "Russo", "Ferrari", "Esposito", "Romano", "Colombo", "Ricci",
           "Marino", "Greco", "Bruno", "Gallo", "Conti", "De Luca", "Mancini", "Costa", "Giordano"]
CITTA = [("Roma", "00184"), ("Milano", "20121"), ("Torino", "10121"), ("Napoli", "80133"),
         ("Bologna", "40121"), ("Firenze", "50122"), ("Genova", "16121"), ("Palermo", "90133")]
VIE = ["Via Garibaldi", "Via Roma", "Corso Vittorio Emanuele", "Piazza Duomo", "Viale Europa",
       "Via Mazzini", "Via Cavour", "Largo Augusto"]
PROSA = (
    "il la di che e per non una con sono della nel come anche questo richiesta documento contratto "
    "pagamento fattura ufficio pratica allegato cliente servizio condizioni termini giorni entro "
    "secondo quanto previsto città perché già società attività università così però Comune Regione "
    "Tribunale articolo comma legge decreto dell'ente l'utente all'atto dovrà essere inviata presente "
    "sottoscritto dichiara parte parti obbligo obblighi somma importo rata scadenza rimborso"
).split()


def codice_fiscale(r):
    s = "".join(r.choice("BCDFGLMNPRSTVZ") for _ in range(6)) + "%02d" % r.randrange(100)
    s += r.choice(MESI) + "%02d" % r.randrange(1, 29) + r.choice("ABCDEFGHLM") + "%03d" % r.randrange(1000)
    return s + controllo_cf(s)


def iban(r):
    corpo = r.choice(LETTERE) + "".join(r.choice("0123456789") for _ in range(22))
    s = "IT%02d" % (98 - mod97("IT00" + corpo)) + corpo
    return " ".join(s[i:i + 4] for i in range(0, len(s), 4)) if r.random() < 0.5 else s


def partita_iva(r):
    dieci = "".join(r.choice("0123456789") for _ in range(10))
    somma = 0
    for i, c in enumerate(dieci):
        v = int(c)
        if i % 2 == 1:
            v *= 2
            if v > 9:
                v -= 9
        somma += v
    return dieci + str((10 - somma % 10) % 10)


def telefono(r):
    forma = r.randrange(4)
    if forma == 0:
        return "3%d%d %03d %04d" % (r.randrange(3, 9), r.randrange(10), r.randrange(1000), r.randrange(10000))
    if forma == 1:
        return "+39 3%d%d %07d" % (r.randrange(3, 9), r.randrange(10), r.randrange(10 ** 7))
    if forma == 2:
        return "06 %08d" % r.randrange(10 ** 8)
    return "02-%07d" % r.randrange(10 ** 7)


def persona(r):
    return "%s %s" % (r.choice(NOMI), r.choice(COGNOMI))


def email(r):
    nome, cognome = r.choice(NOMI).lower(), r.choice(COGNOMI).lower().replace(" ", "")
    return "%s.%s@%s" % (nome, cognome, r.choice(["example.it", "posta.it", "studio-legale.com", "pec.it"]))


def indirizzo(r):
    citta, cap = r.choice(CITTA)
    return "%s %d, %s %s" % (r.choice(VIE), r.randrange(1, 200), cap, citta)


def data(r):
    return "%02d/%02d/%d" % (r.randrange(1, 29), r.randrange(1, 13), r.randrange(1940, 2005))


def dato(r):
    k = r.randrange(9)
    if k == 0:
        return "io sottoscritto %s, nato a %s il %s, codice fiscale %s," % (
            persona(r), r.choice(CITTA)[0], data(r), codice_fiscale(r))
    if k == 1:
        return "residente in %s," % indirizzo(r)
    if k == 2:
        return "sul conto IBAN %s intestato a %s" % (iban(r), persona(r))
    if k == 3:
        return "P.IVA %s" % partita_iva(r)
    if k == 4:
        return "potete scrivere a %s oppure chiamare il %s" % (email(r), telefono(r))
    if k == 5:
        return "il Sig. %s (C.F. %s)" % (persona(r), codice_fiscale(r))
    if k == 6:
        return "tel. %s" % telefono(r)
    if k == 7:
        return "\nCognome: %s\nNome: %s\nCodice fiscale: %s\nTelefono: %s\n" % (
            r.choice(COGNOMI), r.choice(NOMI), codice_fiscale(r), telefono(r))
    return "e-mail %s" % email(r)


def denso(r, byte):
    parti = []
    n = 0
    while n < byte:
        prosa = []
        voluti = r.randrange(80, 300)
        lunghezza = 0
        while lunghezza < voluti:
            p = r.choice(PROSA)
            prosa.append(p)
            lunghezza += len(p) + 1
        frase = " ".join(prosa) + " " + dato(r) + (". " if r.random() < 0.7 else ", ")
        parti.append(frase)
        n += len(frase.encode())
        if r.random() < 0.02:
            parti.append("\n\nCordiali saluti,\n%s\n\nSpett.le Studio %s\n%s\n\nOggetto: pratica n. %d\n\n" % (
                persona(r), r.choice(COGNOMI), indirizzo(r), r.randrange(10000)))
    # Wrapped at 78 columns, as extracted documents are.
    righe = []
    for paragrafo in "".join(parti).split("\n"):
        riga = ""
        for parola in paragrafo.split(" "):
            if riga and len(riga) + 1 + len(parola) > 78:
                righe.append(riga)
                riga = parola
            else:
                riga = riga + " " + parola if riga else parola
        righe.append(riga)
    return "\n".join(righe)


def ripetuto(pezzo, byte):
    return pezzo * (byte // len(pezzo.encode()) + 1)


def contratto(r, una_riga, numero_pagine):
    pagine = []
    for numero in range(numero_pagine):
        righe = []
        for _ in range(40):
            riga = " ".join(r.choice(PROSA) for _ in range(11))
            if r.random() < 0.08:
                riga += " " + dato(r).replace("\n", " ")
            righe.append(riga)
        righe.append("Pagina %d di %d" % (numero + 1, numero_pagine))
        pagine.append("\n".join(righe))
    testo = "\n\n".join(pagine)
    return testo.replace("\n", " ") if una_riga else testo


# Digits of other scripts: Arabic-Indic, Devanagari, fullwidth, mathematical bold; and characters
# that stand between digits.
ALTRE_CIFRE = ["\u0663", "\u0969", "\uff13", "\U0001d7d1", "\u00b3", "\u2462"]
TRA_LE_CIFRE = [" ", ".", "-", "/", ",", "\n", "\t", "\u00a0", "\u202f", "\u200b", "\u00ad", ":", "+", "(",
                ")", "_", "a", "X", "IT", "+39 ", "00", "tel. ", "CF ", "IBAN ", "\u00e8", "[", "€"]


def cifre(r, byte, una_serie):
    if una_serie:
        return r.choice("0123456789") * byte
    parti = []
    n = 0
    while n < byte:
        lunghezza = r.choice([r.randrange(1, 20), r.randrange(1, 400), r.randrange(1, max(2, byte // 4))])
        scelta = r.random()
        if scelta < 0.4:
            serie = r.choice("0123456789") * lunghezza
        elif scelta < 0.7:
            serie = "".join(r.choice("0123456789") for _ in range(lunghezza))
        elif scelta < 0.8:
            serie = r.choice(ALTRE_CIFRE) * lunghezza
        elif scelta < 0.9:
            serie = ".".join(str(r.randrange(300)) for _ in range(lunghezza // 3 + 1))
        else:
            serie = "".join(r.choice("0123456789") if r.random() < 0.8 else r.choice(TRA_LE_CIFRE + ALTRE_CIFRE)
                            for _ in range(lunghezza))
        parti.append(serie)
        parti.append(r.choice(TRA_LE_CIFRE))
        n += len(serie.encode()) + 2
    return "".join(parti)


def main():
    a = argparse.ArgumentParser()
    a.add_argument("tipo", choices=["denso", "lettera", "telefoni", "codici", "contratto", "piegati",
                                    "lettera_nbsp", "denso_piegato", "cifre", "riga"])
    a.add_argument("mebibyte", type=float)
    a.add_argument("--seme", type=int, default=1)
    a.add_argument("--una-riga", action="store_true")
    a.add_argument("--pagine", type=int, default=400)
    o = a.parse_args()
    r = random.Random(o.seme)
    byte = int(o.mebibyte * 1024 * 1024)
    if o.tipo == "denso":
        testo = denso(r, byte)
    elif o.tipo == "lettera":
        with open(os.path.join(QUI, "..", "..", "samples", "lettera.txt"), encoding="utf-8") as f:
            testo = ripetuto(f.read() + "\n", byte)
    elif o.tipo == "telefoni":
        testo = "".join(telefono(r) + "\n" for _ in range(byte // 14))
    elif o.tipo == "codici":
        testo = "".join(codice_fiscale(r) + "\n" for _ in range(byte // 17))
    elif o.tipo == "contratto":
        testo = contratto(r, o.una_riga, o.pagine)
    elif o.tipo == "piegati":
        riga = "CF:\u00a0%s tel 333\u200b%s\n"
        testo = ""
        n = 0
        parti = []
        while n < byte:
            parti.append(riga % (codice_fiscale(r), "%07d" % r.randrange(10 ** 7)))
            n += len(parti[-1].encode())
        testo = "".join(parti)
    elif o.tipo == "lettera_nbsp":
        with open(os.path.join(QUI, "..", "..", "samples", "lettera.txt"), encoding="utf-8") as f:
            testo = ripetuto(f.read().replace(" Roma", "\u00a0Roma") + "\n", byte)
    elif o.tipo == "denso_piegato":
        strani = ["\u00a0", "\u202f", "\u00ad", "\u200b", "\u2009", "\ufeff"]
        testo = denso(r, byte)
        fuori = []
        for i, c in enumerate(testo):
            fuori.append(c)
            if c.isdigit() and i + 1 < len(testo) and testo[i + 1].isdigit() and r.random() < 0.1:
                fuori.append(r.choice(strani))
        testo = "".join(fuori)
    elif o.tipo == "cifre":
        testo = cifre(r, byte, o.una_riga)
    else:
        testo = "Scrivi a mario.rossi@example.it o chiama il 3331234567\n"
    dati = testo.encode()
    if o.tipo in ("lettera", "lettera_nbsp", "denso_piegato", "cifre"):
        dati = dati[:byte]
        dati = dati.decode("utf-8", "ignore").encode()
    sys.stdout.buffer.write(dati)


if __name__ == "__main__":
    main()
