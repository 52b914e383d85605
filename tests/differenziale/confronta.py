#!/usr/bin/env python3
"""Differential run of the rule engine: two revisions, the same generated texts, byte-for-byte
equal findings.

  confronta.py --vecchio DIR --nuovo DIR [--testi N] [--seme S] [--lavoro DIR] [--da-tabella]

DIR is a source tree with a build directory `build-rel` in which the libraries mirvessa_detection
and mirvessa_shared_types are built. The driver motore.cpp (next to this script) is compiled
against each tree, the generated texts are scanned by both and the outputs compared.

The texts mix Italian prose, identifiers with and without valid check digits, phone numbers,
addresses (plain and obfuscated), labels, line breaks through identifiers, look-alike and
invisible characters, and the phrases every other recogniser of the engine looks for: streets,
birth data, identity documents, relationships, plates, technical identifiers, labelled
identifiers, health and special-category phrases, secrets, introduced names and signatures; some
texts are shaped to stress a recogniser (long words, repeated labels, letters spaced out, long
lines). With --storico the texts leave out what engines older than the Unicode word classes read
differently: characters whose word/space class changed (superscripts, circled numbers,
fractions, combining marks, joiners, connector punctuation other than "_", U+180E), and "IT"
glued to eleven digits (also once look-alikes are folded and breaks removed). With --da-tabella
the texts go through the detection command's first stage (rules, labelled codici fiscali, tables)
and the labelled codici fiscali are compared on their own as well.
"""

import argparse
import os
import random
import re
import subprocess
import sys
import tempfile

QUI = os.path.dirname(os.path.abspath(__file__))
STORICO = False

PAROLE = (
    "il la di che e a per in un una con non sono del della al nel come anche più ma se questo "
    "gentile signor signora dottore cordiali saluti oggetto fattura pagamento contratto pratica "
    "ufficio ricevuta richiesta allegato documento protocollo numero data firma nota pagina "
    "residente domiciliato nato Roma Milano Torino Napoli Via Corso Piazza Viale Mario Rossi Luigi "
    "Bianchi Giulia Verdi città perché già così però lunedì università ordine importo totale euro "
    "codice conto cliente ticket lotto seriale badge hotel numero verde ref rif n. nr. cod."
).split()

ETICHETTE = [
    "CF", "C.F.", "codice fiscale", "P.IVA", "P. IVA", "partita iva", "VAT", "IBAN", "tel", "tel.",
    "cell", "cellulare", "fax", "carta", "carta n.", "Visa", "card", "e-mail", "PEC", "Message-ID:",
    "References:", "WhatsApp", "chiamare", "t.", "mob.", "info", "prot.", "fattura n.", "€", "#",
]

# Spacing and punctuation; U+2003, U+2028 and U+00A0 are white space in every revision.
SEPARATORI = [" ", " ", " ", " ", "\n", "\r\n", "\t", ", ", ". ", ": ", " - ", "\u00A0", "\u2003", "\u2028",
              "\n\n", "; ", " (", ") ", "/", "'", "\u201C", "\u201D"]

# Inserted inside identifiers: what the folded run removes or replaces, and stitching breaks.
DISTURBI = ["\u200B", "\u00AD", "\uFEFF", "\u2060", "\u202F", "\u00A0", "\u2013", "\u2011", " ", "-", ".",
            "/", "\n", "-\n", " \n ", "\r\n", "\t", "\u3000", "\u2009", "\u202E", "\u200E"]

ALTRI = ["à", "è", "é", "ò", "ù", "ì", "€", "°", "«", "»", "😀", "中", "\u0663", "ß", "Ä", "ø", "\u00B7",
         "\u2022", "*", "@", "_", "%", "+", "=", "<", ">", "[", "]", "{", "}", "|", "~"]

SOSIA = {"A": "\u0410", "B": "\u0392", "E": "\u0415", "O": "\u041E", "P": "\u0420", "C": "\u0421",
         "T": "\u0422", "X": "\u0425", "M": "\u039C", "H": "\u041D", "K": "\u039A", "I": "\u0399",
         "0": "\uFF10", "1": "\uFF11", "5": "\uFF15", "9": "\uFF19"}

PARITA = [1, 0, 5, 7, 9, 13, 15, 17, 19, 21, 2, 4, 18, 20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23]
LETTERE = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
MESI = "ABCDEHLMPRST"


def controllo_cf(quindici):
    somma = 0
    for i, c in enumerate(quindici):
        v = ord(c) - 48 if c.isdigit() else ord(c) - 65
        somma += PARITA[v] if i % 2 == 0 else v
    return LETTERE[somma % 26]


def codice_fiscale(r):
    cifre = "0123456789"
    s = "".join(r.choice(LETTERE) for _ in range(6)) + "".join(r.choice(cifre) for _ in range(2))
    s += r.choice(MESI) + "".join(r.choice(cifre) for _ in range(2)) + r.choice(LETTERE)
    s += "".join(r.choice(cifre) for _ in range(3))
    if r.random() < 0.1:  # omocodia
        i = r.choice([6, 7, 9, 10, 12, 13, 14])
        s = s[:i] + "LMNPQRSTUV"[int(s[i])] + s[i + 1:]
    s += controllo_cf(s)
    if r.random() < 0.15:  # a wrong check letter or an OCR confusion
        i = r.randrange(16)
        s = s[:i] + r.choice("0O1IZ2S5B8" + LETTERE) + s[i + 1:]
    if r.random() < 0.1:
        s = s.lower()
    return s


def cifra_di_controllo(cifre, raddoppiate):
    """The digit that brings the doubled-alternate sum to a multiple of ten; `raddoppiate` is the
    parity (0 or 1) of the positions, counted from the left, whose digit is doubled."""
    somma = 0
    for i, c in enumerate(cifre):
        d = int(c)
        if i % 2 == raddoppiate:
            d *= 2
            if d > 9:
                d -= 9
        somma += d
    return str((10 - somma % 10) % 10)


def controllo_piva(dieci):
    return cifra_di_controllo(dieci, 1)


def partita_iva(r):
    s = "".join(r.choice("0123456789") for _ in range(10))
    s += controllo_piva(s) if r.random() < 0.8 else r.choice("0123456789")
    if r.random() < 0.1:
        i = r.randrange(11)
        s = s[:i] + r.choice("OIDQLZSGTB") + s[i + 1:]
    return s


def mod97(s):
    resto = 0
    for c in s[4:] + s[:4]:
        resto = (resto * (10 if c.isdigit() else 100) + (int(c) if c.isdigit() else ord(c) - 55)) % 97
    return resto


def iban(r):
    paese, lunghezza = r.choice([("IT", 27), ("IT", 27), ("IT", 27), ("DE", 22), ("FR", 27), ("GB", 22),
                                 ("ES", 24), ("SM", 27), ("CH", 21)])
    corpo = ""
    for i in range(lunghezza - 4):
        if paese in ("IT", "SM") and i == 0:
            corpo += r.choice(LETTERE)
        elif paese == "GB" and i < 4:
            corpo += r.choice(LETTERE)
        else:
            corpo += r.choice("0123456789" if r.random() < 0.85 else LETTERE)
    controllo = 98 - mod97(paese + "00" + corpo)
    s = paese + ("%02d" % controllo if r.random() < 0.85 else "%02d" % r.randrange(100)) + corpo
    if r.random() < 0.5:
        s = " ".join(s[i:i + 4] for i in range(0, len(s), 4))
    return s


def carta(r):
    lunghezza = r.choice([16, 16, 16, 15, 13, 19])
    prefisso = r.choice(["4", "51", "55", "37", "6011", "35"])
    s = prefisso + "".join(r.choice("0123456789") for _ in range(lunghezza - len(prefisso) - 1))
    # Luhn: counted from the check digit to come, every second digit (the rightmost first) doubles.
    s += cifra_di_controllo(s, (len(s) - 1) % 2) if r.random() < 0.85 else r.choice("0123456789")
    forma = r.random()
    if forma < 0.3:
        sep = r.choice([" ", "-", "  "])
        s = sep.join(s[i:i + 4] for i in range(0, len(s), 4))
    return s


def telefono(r):
    cifre = lambda n: "".join(r.choice("0123456789") for _ in range(n))
    forme = [
        lambda: "+39 3" + cifre(2) + " " + cifre(7),
        lambda: "3" + cifre(2) + " " + cifre(7),
        lambda: "3" + cifre(9),
        lambda: "0" + cifre(1) + " " + cifre(7),
        lambda: "0" + cifre(2) + "-" + cifre(6),
        lambda: "(+39) 0" + cifre(1) + " " + cifre(4) + " " + cifre(4),
        lambda: "+39" + cifre(10),
        lambda: "0039 3" + cifre(9),
        lambda: "+44 20 " + cifre(4) + " " + cifre(4),
        lambda: "+1 (212) " + cifre(3) + "-" + cifre(4),
        lambda: "(212) " + cifre(3) + "-" + cifre(4),
        lambda: " ".join("3" + cifre(9)),
        lambda: ".".join([cifre(3), cifre(3), cifre(4)]),
        lambda: "+" + cifre(r.randrange(6, 16)),
        lambda: "00" + cifre(2) + " " + cifre(3) + " " + cifre(5),
    ]
    return r.choice(forme)()


def email(r):
    locale = r.choice(["mario.rossi", "luigi", "g.verdi", "info", "a_b+c", "x", "ufficio.legale"])
    dominio = r.choice(["example.com", "pec.it", "legalmail.it", "azienda.it", "posta-cert.it",
                        "mail.example.org", "x.io"])
    forma = r.random()
    if forma < 0.5:
        return locale + "@" + dominio
    if forma < 0.6:
        return locale + r.choice([" @ ", "@ ", " @", "\u00A0@"]) + dominio
    parti = dominio.split(".")
    at = r.choice([" at ", " chiocciola ", " [at] ", "(at)", " {chiocciola} ", " AT "])
    punto = r.choice([" dot ", " punto ", " [dot] ", "(punto)", " . ", "."])
    return locale + at + punto.join(parti)


def parola(r):
    if r.random() < 0.04:
        return r.choice(ALTRI + ([] if STORICO else STRANI))
    w = r.choice(PAROLE)
    if r.random() < 0.05:
        w = w.upper()
    return w


def scegli(r, voci):
    return r.choice(voci)


FRASI = [
    # streets and towns
    "Via Roma 12, 20121 Milano", "Corso Vittorio Emanuele II 45", "P.zza Duomo 1", "viale dei Mille 3/A",
    "Piazza Garibaldi, 7 - 80142 Napoli (NA)", "Via G. Verdi n. 21", "residente in Via Dante 4, Torino",
    "10 Downing Street", "Località Poggio 3", "c.a.p. 00184 Roma",
    # birth data
    "nato a Roma il 10/12/1985", "nata il 3 marzo 1990 a Napoli", "data di nascita: 01/02/1970",
    "born on 12 March 1980", "luogo di nascita: Torino", "date of birth: 1975-06-30", "n. il 4.5.1966",
    "nato/a a ....... il", "quando è nato? il 2 giugno 1946",
    # identity documents
    "carta d'identità n. CA12345AB", "passaporto YA1234567", "patente U1234567X", "C.I. AX 1234567",
    "P<ITAROSSI<<MARIO<<<<<<<<<<<<<<<<<<<<<<<<", "YA12345674ITA8501012M2501012<<<<<<<<<<<<<<04",
    # relationships
    "mia moglie Anna", "relazione: fratello", "il padre di Luca", "grado di parentela: cugino",
    # plates and technical identifiers
    "AB 123 CD", "targa AB123CD", "192.168.1.10", "00:1A:2B:3C:4D:5E", "WVWZZZ1JZXW000001", "fe80::1",
    "IMEI 356938035643809", "2001:db8::ff00:42:8329",
    # labelled identifiers
    "matricola: 123456", "tessera sanitaria 80380001234567890123", "codice cliente: AB1234",
    "n. pratica 2023/4567", "badge 00451", "ticket #88123",
    # health and special categories
    "diagnosi: diabete di tipo 2", "affetto da depressione maggiore", "allergia alla penicillina",
    "in cura presso il CSM", "metformina 500 mg x 2 al giorno", "HbA1c 7,2%", "legge 104 art. 33",
    "ecografia addominale nella norma", "iscritto al Partito Democratico", "di religione musulmana",
    "tesserato CGIL", "di origine marocchina", "omosessuale dichiarato", "condannato alla pena di due anni",
    "orientamento sessuale: bisessuale", "Paziente: Dott. Luca Bianchi", "gastroenterite acuta",
    "frequenta la moschea", "member of the Labour Party", "released from prison after a 2-year sentence for theft",
    # secrets
    "password: Segreto123!", "api_key=AbC123xyz987QWE456rty", "token: ghp_16C7e42F292c6912E7710c838347Ae178B4a",
    "mysql -u root -pSecret123", "PIN 12345", "codice del portone 4521", "sshpass -p pass123 ssh host",
    "-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA7\n-----END RSA PRIVATE KEY-----",
    "AKIAIOSFODNN7EXAMPLE", "https://anna:Pa55word@example.com/x", "la password è Gatto2024",
    "credenziali: anna/Segreto123", "Authorization: Bearer abcDEF123456ghiJKL", "pwd = x9Yz!kk2",
    "DB_PASSWORD=\"q1w2e3r4\"", "chiave 8f14e45fceea167a5a36dedd4bea2543",
    # names
    "Il sottoscritto Luca Bianchi", "la sottoscritta Anna Maria Neri", "Cordiali saluti,\n\nAnna Neri",
    "[12/03/2024, 10:15] Marco: ciao", "- Anna Neri, segretaria", "Nominativo:\nLuca Bianchi",
    "Presenti:\n- Anna Neri\n- Marco Gialli", "Anna Neri <anna@example.it>", "Verbale - Anna Neri",
    "Marco: ok\nMarco: va bene", "Nome: Luca De", "Distinti saluti\nGiulia Verdi",
]

# Characters whose classes tempt a shortcut: case variants of ASCII letters (long s, Kelvin sign,
# dotted capital I), superscripts, circled numbers, fractions, marks, joiners, connectors.
STRANI = ["\u017F", "\u212A", "\u0130", "\u00B2", "\u2460", "\u00BD", "\u0301", "\u200D", "\u203F",
          "\u0660", "\u180E", "\u2028", "\u00A0", "\u2013"]


def frase(r):
    f = r.choice(FRASI)
    if r.random() < 0.2:
        f = f.upper() if r.random() < 0.5 else f.lower()
    return f


def forzato(r):
    """Shapes that stress one recogniser: long words, repeated labels, spaced-out letters, digits."""
    forma = r.randrange(9)
    if forma == 0:
        return "".join(r.choice(LETTERE + "abcdefghij") for _ in range(r.randrange(14, 40)))
    if forma == 1:
        return (r.choice(["token ", "mysql ", "password ", "Via ", "nato ", "il sottoscritto "]) *
                r.randrange(2, 40)).strip()
    if forma == 2:
        return " ".join(r.choice(LETTERE) for _ in range(r.randrange(10, 30)))
    if forma == 3:
        return "".join(r.choice("0123456789 -./") for _ in range(r.randrange(8, 40)))
    if forma == 4:
        return "<" * r.randrange(5, 60) + r.choice(LETTERE) * r.randrange(1, 30)
    if forma == 5:
        s = codice_fiscale(r)
        return "".join(c + r.choice(["", " ", "-", ".", " / "]) for c in s)
    if forma == 6:
        return r.choice(STRANI).join(parola(r) for _ in range(r.randrange(2, 6)))
    if forma == 7:
        return "_".join(parola(r) for _ in range(r.randrange(2, 5))) + r.choice([":", "=", " : "]) + \
            "".join(r.choice(LETTERE + "0123456789abc") for _ in range(r.randrange(4, 30)))
    return "\n".join(frase(r) for _ in range(r.randrange(2, 6)))


# Health words and special-category cues where their search is easy to get wrong: in capitals or
# with letters whose lower case is ASCII (dotted capital I, Kelvin sign, long s) or grows
# (white space outside ASCII), glued to letters or digits, repeated back to back, inside long
# lines without a full stop, and lying across identifiers that cut them.
PAROLE_DI_SALUTE = ["dolore", "allergia", "diagnosi", "terapia", "farmaci", "ricovero", "visita medica",
                    "certificato medico", "invalidità", "disabilità", "gravidanza", "cure", "affetto da",
                    "soffre di", "sintomi", "lesioni", "handicap", "intervento chirurgico", "malattie"]
CUE_ART9 = ["di religione musulmana", "iscritto al Partito Democratico", "tesserato CGIL", "di origine marocchina",
            "orientamento sessuale: bisessuale", "condannato alla pena di due anni", "frequenta la moschea",
            "Religione: cattolica", "Etnia: rom", "Sindacato: FIOM CGIL", "Dati biometrici: impronta digitale"]


def salute_e_categorie(r):
    forma = r.randrange(8)
    w = r.choice(PAROLE_DI_SALUTE)
    if forma == 0:
        return w.upper().replace("I", r.choice(["I", "\u0130"])).replace(" ", r.choice([" ", "\u00A0", "\u2003", "\n"]))
    if forma == 1:
        return r.choice(["", "x", "3", "\u212A", "\u017F", "à", "-", "_"]) + w + r.choice(["", "e", "9", "\u0130", "à", "-", "."])
    if forma == 2:
        return r.choice([" ", "", ", "]).join([w] * r.randrange(2, 6)) + " " + parola(r)
    if forma == 3:
        return " ".join(r.choice(PAROLE_DI_SALUTE + PAROLE + CUE_ART9) for _ in range(r.randrange(20, 120)))
    if forma == 4:
        c = r.choice(CUE_ART9)
        i = r.randrange(len(c))
        return c[:i] + disturba(r, r.choice(IDENTIFICATIVI)(r)) + c[i:] + " " + r.choice(PAROLE_DI_SALUTE)
    if forma == 5:
        return w + " " + r.choice([codice_fiscale, telefono, email])(r) + " " + r.choice(PAROLE_DI_SALUTE)
    if forma == 6:
        c = r.choice(CUE_ART9)
        return (c.upper() if r.random() < 0.3 else c) + r.choice([", ", " e ", "; ", ". ", " "]) + w
    return "".join(r.choice(["d", "a", " ", "à", "i", "\u0130"]) for _ in range(r.randrange(3, 30))) + w


# Labels and command lines of the secrets: keywords deep in long runs of name characters, near a
# run's end, spelled across its end ("chiave api"), after letters other than ASCII, many on one
# line; MySQL clients far from their "-p" or with none; now and then a long one (20-50 kB).
CHIAVI_SEGRETE = ["password", "passwd", "pwd", "psw", "pswd", "passcode", "parola d'ordine", "parola_segreta",
                  "parola\u2019ordine", "token", "api key", "api_key", "apikey", "secret", "secret key",
                  "client-secret", "chiave api", "chiave segreta", "codice di attivazione", "activation code",
                  "access_key", "application key", "segreto", "PASSWORD", "Token", "pAsS"]
NOMI_DI_CAMPO = ["DB_", "my.", "x-", "app_", "_", ".", "-", "ab", "9", "", "", "", "\u00E0", "\u017F", "\u212A"]
SEGUITI = [": ", "=", " = ", ":=", "=>", " è ", " is ", "\"=", "' : ", " ", " del DB_PROD: ", " utente root = ",
           " home\n banking: ", ";", "", "\n"]
VALORI_SEGRETI = ["Segreto123!", "Abc123def456ghi789", "'due parole'", "\"q1w2e3r4\"", "\u201cx9Yz!kk2\u201d",
                  "`Ab12cd34ef`", "$VAR", "x", "obbligatoria", "ghp_16C7e42F292c6912E7710c838347Ae178B4a"]
COMANDI = ["mysql", "mysqldump", "mysqladmin", "mariadb", "mariadb-dump", "mysqlx", "mymysql", "sshpass"]
OPZIONI = [" -pSecret123", " -p'due parole'", " -p\"abc def\"", " -p", " -pab", "\n-pSecret9", " -u root:pw12",
           " --password=Abc123", " --user anna:Segreto1", " -p $X", " -h host", ""]


def segreti_forzati(r):
    forma = r.randrange(10)
    if forma == 0:  # a long run with keywords in it
        pezzi = [r.choice(["token", "pass", "pwd", "x", "_", ".", "-", "api", "key", "Secret"])
                 for _ in range(r.randrange(5, 80))]
        return "".join(pezzi) + r.choice(SEGUITI) + r.choice(VALORI_SEGRETI)
    if forma == 1:  # a keyword near the end of a run longer than any keyword
        testa = "".join(r.choice(LETTERE + "abc_.-019") for _ in range(r.randrange(20, 60)))
        coda = "".join(r.choice("abc_.-9") for _ in range(r.randrange(0, 40)))
        return testa + r.choice(CHIAVI_SEGRETE) + coda + r.choice(SEGUITI) + r.choice(VALORI_SEGRETI)
    if forma == 2:
        return (r.choice(NOMI_DI_CAMPO) + r.choice(CHIAVI_SEGRETE) + r.choice(NOMI_DI_CAMPO[:9]) +
                r.choice(SEGUITI) + r.choice(VALORI_SEGRETI))
    if forma == 3:  # many labels on one line
        return " ".join(r.choice(NOMI_DI_CAMPO) + r.choice(CHIAVI_SEGRETE) + r.choice(SEGUITI) +
                        r.choice(VALORI_SEGRETI) for _ in range(r.randrange(2, 8)))
    if forma == 4:  # command lines
        return "".join(r.choice([" ", "\n", " x ", " -u", " --opt "]) + r.choice(COMANDI) +
                       "".join(r.choice(OPZIONI) for _ in range(r.randrange(0, 4)))
                       for _ in range(r.randrange(1, 6)))
    if forma == 5:
        return r.choice(["mysql ", "mariadb-dump ", "mysql x "]) * r.randrange(2, 60) + r.choice(OPZIONI)
    if forma == 6:
        return r.choice(["token", "token.", "tokenpwd-", "password", "api_key", "_secret"]) * r.randrange(2, 200) + \
            r.choice(SEGUITI) + r.choice(VALORI_SEGRETI)
    if forma == 7 and r.random() < 0.03:  # long ones, still quick for the old engine
        scelta = r.randrange(4)
        if scelta == 0:
            return "token" * r.randrange(4000, 10000)
        if scelta == 1:
            return "mysql " * r.randrange(3000, 8000) + r.choice(OPZIONI)
        if scelta == 2:
            return "token." * r.randrange(100, 300) + r.choice(SEGUITI) + r.choice(VALORI_SEGRETI)
        return "password" * r.randrange(2500, 6000) + r.choice(SEGUITI) + r.choice(VALORI_SEGRETI)
    return r.choice(CHIAVI_SEGRETE) + r.choice(SEGUITI) + r.choice(VALORI_SEGRETI)


# Introduced names next to letters whose lower case is not ASCII or Latin-1 ("ΟΔΟΣ", a final
# sigma beside ASCII letters, dotted capitals, the Kelvin sign, "Ω" shrinking) and introducers
# glued to or split from their words.
LETTERE_DI_CASO = ["\u03A3", "\u039F\u0394\u039F\u03A3", "A\u03A3", "\u03A3A", "\u0130", "\u212A", "\u2126",
                   "\u00C0", "\u00D7", "\u00DE", "\u00DF", "\u0178", "\u1E9E", "\u01C5", "\u00C9"]
INTRODUTTORI = ["il sottoscritto", "Sig.", "sig.ra", "Dott.", "Paziente", "nome e cognome", "Nominativo:",
                "cliente", "DR.", "firmato", "a cura di", "in persona di", "IL SOTTOSCRITTO"]


def nomi_forzati(r):
    pezzi = []
    for _ in range(r.randrange(1, 6)):
        scelta = r.random()
        if scelta < 0.4:
            pezzi.append(r.choice(INTRODUTTORI) + r.choice([" ", ": ", "\n", " - ", "  ", "\u00A0"]) +
                         r.choice(["Luca Bianchi", "Anna Maria Neri", "\u00C9lise Dupont", "Ren\u00E9e Ol\u00E9"]))
        elif scelta < 0.8:
            pezzi.append("".join(r.choice(LETTERE_DI_CASO + ["a", "B", ".", "-"]) for _ in range(r.randrange(1, 5))))
        else:
            pezzi.append(parola(r))
    return r.choice([" ", "", "\n", "\t"]).join(pezzi)


# Shapes around what the contact and number recognisers skip: the "@" or the "at" word at the
# edge of a local part (long ones, ones cut by punctuation, white space of every kind before the
# "at"), characters that caseless matching pairs with ASCII letters, decimal digits of other
# scripts, long runs of letters and digits.
SPAZI_STRANI = [" ", "\t", "\n", "  ", "\u00A0", "\u2003", "\u3000", " \n ", "\u180E", ""]
CIFRE_ALTRE = ["\u0660", "\u0665", "\u06F3", "\u07C2", "\u0967", "\uFF15", "\U0001D7D8", "\u00B2"]


def forme_di_contatto(r):
    lettere = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    def serie(n, alfabeto=lettere):
        return "".join(r.choice(alfabeto) for _ in range(n))
    forma = r.randrange(9)
    if forma == 0:  # local part near the 64-character limit, or cut by punctuation
        n = r.choice([1, 2, 3, 62, 63, 64, 65, 66, 70])
        locale = serie(n, lettere + "._%+-" if r.random() < 0.4 else lettere)
        at = r.choice(["@", " @", "@ ", " @ ", "\t@", "\u00A0@", "@@", " at ", " [at] ", "( AT )",
                       "{chiocciola}", " Chiocciola ", "\u2003at\u2003", "[ at", "at ]"])
        return locale + at + r.choice(["example.com", "pec.it", "x", "a.b.c.d.e.it", "it", "[dot] it",
                                       " dot com", "(punto)it", "ex ample.com"])
    if forma == 1:  # white space of any kind around the words
        return (serie(r.randrange(1, 9)) + r.choice(SPAZI_STRANI) + r.choice(["[", "(", "{", ""]) +
                r.choice(SPAZI_STRANI) + r.choice(["at", "AT", "aT", "chiocciola", "CHIOCCIOLA", "a t"]) +
                r.choice(SPAZI_STRANI) + r.choice(["]", ")", "}", ""]) + r.choice(SPAZI_STRANI) +
                serie(r.randrange(1, 9)) + r.choice([" dot ", "[punto]", ".", " . "]) + r.choice(["it", "com", "xy"]))
    if forma == 2:  # letters that fold to ASCII inside an obfuscated address
        locale = list(serie(r.randrange(2, 10)))
        locale.insert(r.randrange(len(locale) + 1), r.choice(["\u212A", "\u017F", "\u0130", "\u0131"]))
        return "".join(locale) + r.choice([" at ", " [at] ", " chiocciola "]) + "example dot com"
    if forma == 3:  # digits of other scripts where a number may start
        cifre = "".join(r.choice("0123456789") if r.random() < 0.7 else r.choice(CIFRE_ALTRE)
                        for _ in range(r.choice([5, 5, 11, 13, 16, 19])))
        return r.choice(["", "carta ", "tel ", "CAP ", "Via Roma 1, ", "+39 "]) + cifre
    if forma == 4:  # long runs of letters and digits, with and without a digit in place
        return serie(r.randrange(14, 40), "ABCDEFGHILMNOPRSTUVZ0123456789")
    if forma == 5:  # many addresses in a row
        return r.choice([" ", ",", ";", "\n", ""]).join(
            serie(r.randrange(1, 6)) + r.choice(["@", " @ ", " at "]) + serie(r.randrange(1, 6)) + ".it"
            for _ in range(r.randrange(2, 6)))
    if forma == 6:  # message identifiers and angle brackets
        return r.choice(["Message-ID: ", "References: ", "", "In-Reply-To:\t"]) + "<" + serie(8) + "@" + serie(5) + ".com>"
    if forma == 7:  # a codice fiscale inside a longer run or after long prose
        return serie(r.randrange(0, 30), "abcdefghilmnoprstuvz ") + codice_fiscale(r) + serie(r.randrange(0, 3))
    return serie(r.randrange(0, 12)) + r.choice(["@", "\u00A0@\u00A0", " @\t"]) + serie(r.randrange(0, 12))


IDENTIFICATIVI = [codice_fiscale, partita_iva, iban, carta, telefono, email]
TUTTI = IDENTIFICATIVI + [frase, frase, frase, frase, forzato, forzato, salute_e_categorie, segreti_forzati, nomi_forzati, forme_di_contatto, forme_di_contatto]


# Shapes at the edges of the places where street, birth, document, plate, relationship and
# technical patterns may begin: keywords in other cases (long s, Kelvin sign, capital accented
# letters), glued to a word before them, letter-digit codes with every separator, digits of other
# scripts, hex runs before colons, long alphanumeric runs, questions before and after.
APERTURE = ["via", "viale", "v.le", "v.", "p.zza", "località", "LOCALITÀ", "Loc.", "str.", "ſtrada", "corso",
            "c.so", "nato", "nata", "n.", "data", "nascita", "naſcita", "luogo", "date", "born", "dob", "d. o. b.",
            "discharge", "admiſſion", "when", "quando", "in", "relazione", "RAPPORTO", "parentela", "grado",
            "legame", "moglie", "Marito", "FIGLIA", "zio", "nonno"]
CIFRE_ALTRE = ["\u0663", "\u0660", "\uFF11", "\u0967", "\u00B2", "\u2460"]


def forme_ancorate(r):
    forma = r.randrange(8)
    if forma == 0:  # a keyword, maybe glued, then what may follow it
        prima = r.choice(["", "", " ", "x", "9", "_", "à", "\u0301", "(", "\n"])
        dopo = r.choice([" ", "\u00A0", "\t", ":", ": ", "", ".", "\n"])
        return prima + r.choice(APERTURE) + dopo + r.choice(PAROLE + ["12", "10/12/1985", "Roma", "Anna"])
    if forma == 1:  # letter-digit codes
        lettere = "".join(r.choice(LETTERE + "ſ\u212A") for _ in range(r.randrange(1, 4)))
        sep = r.choice(["", "", " ", "-", "\u00A0", "\u2013", "."])
        cifre = "".join(r.choice("0123456789" + "".join(CIFRE_ALTRE)) for _ in range(r.randrange(1, 10)))
        return lettere + sep + cifre + r.choice(["", "AB", "X", " CD", "-ZZ", "ſ", "1"])
    if forma == 2:  # hex and colons
        return "".join(r.choice("0123456789abcdefABCDEFg::: .") for _ in range(r.randrange(3, 30)))
    if forma == 3:  # dotted numbers
        return ".".join("".join(r.choice("0123456789" + "".join(CIFRE_ALTRE)) for _ in range(r.randrange(1, 5)))
                        for _ in range(r.randrange(2, 6)))
    if forma == 4:  # long alphanumeric runs
        return "".join(r.choice(LETTERE + "0123456789ſ\u212Aio_") for _ in range(r.randrange(14, 22)))
    if forma == 5:  # a CAP or house number and a town or street
        cifre = "".join(r.choice("0123456789" + "".join(CIFRE_ALTRE)) for _ in range(r.randrange(1, 7)))
        return cifre + r.choice(["", "a", "B"]) + r.choice([" ", "\t", "\u00A0", "\u2003", "\n", ""]) + \
            r.choice(["Milano", "San Donato Milanese (MI)", "Baker Street", "High Road, London SW1A 1AA", "roma"])
    if forma == 6:  # questions
        return r.choice(["data di nascita?", "quando è nato?\n", "in che anno sei nata ?", "DOB?", "when were you born?"]) + \
            r.choice([" ", "\n", ""]) + r.choice(["il 2 giugno 1946", "12/03/1970", "?", "1970-01-01"])
    return " ".join(r.choice(APERTURE) for _ in range(r.randrange(2, 8)))


TUTTI.append(forme_ancorate)


# Runs of digits and digit-like capitals of every length around eleven, with and without "IT",
# between neighbours that are or are not word characters; role words after digits, inside words
# and next to letters outside ASCII, near the expressions that make them count.
VICINI = ["", "", " ", "\n", "é", "\u0301", "\u00B2", "\u00A0", "x", "_", "9", "ſ", "\u212A", "«", ".", "\u0660"]
RUOLI = ["moglie", "ZIO", "Figlia", "nipote", "padre", "tutore", "zia", "cugino"]


def serie_e_ruoli(r):
    if r.random() < 0.5:
        serie = "".join(r.choice("0123456789" * 3 + "OIDQLZSGTB") for _ in range(r.randrange(9, 15)))
        if r.random() < 0.3:
            serie = "IT" + serie[2:]
        return r.choice(VICINI) + serie + r.choice(VICINI)
    ruolo = r.choice(RUOLI)
    return r.choice(["", "a carico: ", "In caso di emergenza ", "relazione: ", "Grado di parentela:", "Relazione",
                     "RAPPORTO", "grado di parentela", "legame"]) + \
        r.choice(VICINI) + ruolo + r.choice(VICINI) + r.choice(["", " a carico", " nucleo familiare", " e altro"])


TUTTI.append(serie_e_ruoli)

# Document titles before a name: title words in any case (accented, glued to the word or digit
# before them, "curriculum" apart from "vitae" by white space of any kind and length), then blanks
# and a dash or a line break; now and then a long s or a Kelvin sign somewhere in the text.
PAROLE_DI_TITOLO = ["Scheda", "SCHEDA", "report", "Form", "informazioni", "Verbale", "lettera", "Letter",
                    "profilo", "Profile", "cv", "CV", "Curriculum", "curriculum", "Curriculum Vitae",
                    "r\u00E9sum\u00E9", "R\u00C9SUM\u00C9", "R\u00C9sum\u00E9", "Resume", "note", "Dossier",
                    "fascicolo", "referto", "colloquio", "Interview", "record", "pratica", "modulo", "summary"]
DOPO_IL_TITOLO = [" - ", "-", " \u2013 ", "\u2014", "\t-\t", "  - ", "\n", "\r\n", " \t\n", " \r\n ", ": ",
                  "\u00A0- ", " \u2012 ", "-\n"]


def titoli_forzati(r):
    pezzi = []
    for _ in range(r.randrange(1, 4)):
        titolo = r.choice(PAROLE_DI_TITOLO)
        if titolo.lower().startswith("curriculum") and r.random() < 0.5:
            titolo += r.choice([" ", "\t", "\n", "\u00A0", "\u2003", "\u2028", " " * r.randrange(2, 40),
                                "\u3000\u00A0 "]) + r.choice(["vitae", "Vitae", "VITAE", "vita"])
        prima = r.choice(["", "", "", "x", "9", "_", "\u00E9", "\u017F", "\u212A", "(", "\n", " "])
        if r.random() < 0.05:
            prima = "a" * r.randrange(10, 60)
        pezzi.append(prima + titolo + r.choice(DOPO_IL_TITOLO) +
                     r.choice(["Luca Bianchi", "anna maria neri", "\u00C9lise Dupont.", "Ren\u00E9e Ol\u00E9 (",
                               "Mario", "Giulia Verdi, ", "Ugo  Foscolo"]))
    return r.choice([" ", "", "\n", "\t", ". "]).join(pezzi)


TUTTI.append(titoli_forzati)

# The labels, clinical forms and drug doses of the special data at the edges of the places where
# they may begin: first words in other cases (long s, Kelvin sign, capital accented letters),
# glued to a word or a digit before them, drugs with hyphens, accents, a second word, digits of
# other scripts or white space outside ASCII before the dose, and punctuation where the dose
# would be.
ETICHETTE_PARTICOLARI = ["nota sanitaria", "informazione sanitaria utile", "motivo della visita", "diagnosi",
                         "prestazione", "terapia prescritta", "codice di esenzione:", "esenzione :",
                         "nazionalità", "NAZIONALITÀ", "professione dichiarata", "fonte del reddito",
                         "gruppo sanguigno", "icd-10", "importo netto", "retribuzione lorda", "paga oraria",
                         "medical history", "blood type", "reddito complessivo", "saldo conto", "test"]
FORME_PARTICOLARI = ["cardiopatia ischemica", "glicemia 120 mg/dl", "PSA 4,5", "pressione arteriosa 140/90",
                     "PHQ-9 punteggio 14", "uso abituale di cannabis", "frattura del femore destro",
                     "L. 104/92 art. 33", "invalido civile al 75%", "dislessia certificata",
                     "metastasi epatiche", "per una depressione grave", "attacchi di panico",
                     "stomia", "recovering from a stroke", "immunodepresso", "congedo per allattamento",
                     "in cura presso lo psichiatra", "a carico euro 1.200,00", "terzo mese di gravidanza"]
FARMACI = ["metformina", "Tachipirina", "acido-folico", "levotiroxina sodica", "PARACETAMOLO", "ibuprofène",
           "ſertralina", "\u212Aetoprofene", "Àlprazolam", "x", "anti-infiammatorio generico"]
DOSI = ["500 mg", "20 mcg", "1,5 mg", "100 µg", "10 μg", "1000 UI", "2 u.i.", "5 ug", "\u0665\u0660 mg",
        "\u00A0500 mg", "\u2003 25 mg", "500mg x 2", "500 mg/die", "10 mg al giorno", "12 kg", "(500 mg)"]


def particolari_ancorati(r):
    forma = r.randrange(6)
    if forma == 0:
        e = r.choice(ETICHETTE_PARTICOLARI)
        e = r.choice([e, e.upper(), e.capitalize(), e.replace("s", "\u017F"), e.replace("k", "\u212A")])
        return r.choice(["", "x", "3", "_", "à", "-", " "]) + e + r.choice([": ", " = ", "  ", ":", " ", "\n"]) + \
            r.choice(["diabete di tipo 2", "Mario Rossi", "1.200 euro", "", "ipertensione, lieve"])
    if forma == 1:
        f = r.choice(FORME_PARTICOLARI)
        return r.choice(["", "x", "3", "à", " ", "("]) + r.choice([f, f.upper(), f.replace("s", "\u017F")])
    if forma == 2:
        return r.choice(["", "x", "9", "à", "-", " ", "_"]) + r.choice(FARMACI) + \
            r.choice([" ", "  ", "\n", "", " e ", "-", ", "]) + r.choice(DOSI)
    if forma == 3:
        return " ".join(r.choice(FARMACI + DOSI + PAROLE) for _ in range(r.randrange(5, 60)))
    if forma == 4:
        return r.choice(FARMACI) + " " + r.choice(FARMACI) + " " + r.choice(FARMACI) + " " + r.choice(DOSI)
    return " ".join(r.choice(ETICHETTE_PARTICOLARI + FORME_PARTICOLARI) for _ in range(r.randrange(3, 30)))


TUTTI.append(particolari_ancorati)

# The phrases of care, of a personal amount and of a month of pregnancy, at the edges of the places
# where they may begin: in other cases (long s), with other white space between their words, after
# a word character or a digit, numbers of one to three digits (also of another script) and ordinals.
INIZI_DI_CURA = ["seguito", "seguita", "seguiti", "seguite", "in cura", "in carico", "in trattamento",
                 "preso in carico", "presa in carico", "in terapia", "seguit", "in  cura", "incura"]
CURANTI = ["da", "presso", "al", "alla", "dal", "dalla", "con"]
SPECIALISTI = ["psichiatra", "lo psicologo", "un oncologo", "la cardiologa", "il SerD", "ser. d.", "sert", "csm",
               "centro di salute mentale", "consultorio", "servizio per le dipendenze", "reparto di cardiologia",
               "l'ginecologo", "l’ neurologo", "dentista"]
DEBITI = ["insoluto", "scaduto", "scaduta", "morosi", "morosa", "debito", "arretrati", "dovuto", "a carico",
          "personale", "debitore"]
IMPORTI = ["euro 1.200,00", "€ 350", "EUR 12,5", "eur 7", "€1.000.000,00", "euro", "dollari 10"]
NUMERI_DEL_MESE = ["3", "12", "123", "3ª", "3 a", "3°", "3esima", "terzo", "seconda", "ſesta", "ſettimo", "NONO",
                   "decima", "primo", "\u0663", "\u0663\u0663", "quint", "ottava", "x3", "_3"]


def frasi_ai_posti(r):
    spazio = r.choice([" ", " ", "  ", "\u00a0", "\n", "\t", "\u2003", ""])

    def caso(t):
        return r.choice([t, t, t.upper(), t.capitalize(), t.replace("s", "\u017F")])

    forma = r.randrange(4)
    prima = r.choice(["", "", " ", "x", "3", "_", "à", "(", "-"])
    if forma == 0:
        frase = caso(r.choice(INIZI_DI_CURA)) + spazio + r.choice(CURANTI) + " " + caso(r.choice(SPECIALISTI))
    elif forma == 1:
        tra = r.choice(["", " ", " di ", " per la rata di ", " " + "x" * r.randrange(30, 50) + " ", ". ", "; "])
        frase = caso(r.choice(DEBITI)) + tra + r.choice(IMPORTI)
    elif forma == 2:
        frase = caso(r.choice(NUMERI_DEL_MESE)) + spazio + r.choice(["mese", "settimana", "mesi"]) + \
            r.choice([" di ", spazio + "di" + spazio, " della "]) + caso(r.choice(["gravidanza", "gravidanze"]))
    else:
        frase = " ".join(frasi_ai_posti(r) if r.random() < 0.3 else parola(r) for _ in range(r.randrange(3, 20)))
    return prima + frase


TUTTI.append(frasi_ai_posti)

# Special-category cues and labelled fields at the edges of the places where they may begin: in
# other cases (long s, Kelvin sign, capital accented letters), with other white space or several
# blanks between their words, glued to what precedes them, one after another on a line.
FRASI_ART9 = [
    "è musulmano praticante", "si dichiara ateo", "convertito all'islam", "di fede cattolica ortodossa",
    "praticante cattolico", "frequenta la moschea", "rispetta il ramadan", "dieta halal", "va a pregare in moschea",
    "preghiera del venerdì in moschea", "obiettore di coscienza", "della comunità ebraica", "Testimoni di Geova",
    "alla messa di Natale", "oratorio della parrocchia San Luca", "volontario presso la parrocchia",
    "member of the Muslim community centre", "permesso per motivi religiosi", "is a Hindu", "of the Catholic faith",
    "practising Muslim", "converted to Islam", "being a devout Catholic", "di origine marocchina",
    "d’origine albanese", "origini etniche albanesi", "di etnia rom", "appartiene all'etnia rom", "donna di colore",
    "di carnagione scura", "of Nigerian descent", "African-American", "White British", "Black Caribbean",
    "black male", "iscritto al partito", "militante del Partito Democratico", "tessera del PD",
    "consigliere comunale della Lega", "manifestazione di Fratelli d'Italia", "iscritto alla Lega",
    "ha votato per il Movimento 5 Stelle", "nelle liste del Partito Democratico", "sezione locale del PD",
    "è comunista", "si definisce di sinistra", "idee politiche di estrema destra", "active member of the Labour Party",
    "is a registered Democrat", "voted for Trump", "treasurer of the Green Party", "candidato nelle liste di Forza Italia",
    "iscritto alla FIOM CGIL", "delegato sindacale della CISL", "aderente al sindacato", "permessi sindacali",
    "è delegato sindacale per la FIOM", "trattenuta sindacale CGIL 12", "shop steward", "quota associativa FIOM",
    "union dues", "trade union member", "member of the union", "member of Unison", "joined the union",
    "omosessuale", "gay", "unito civilmente con il compagno", "unione civile con", "convive con la partner",
    "non binario", "cambio di sesso", "rapporti sessuali", "ha fatto coming out", "bisexual", "identifies as queer",
    "same-sex partner", "gender reassignment", "came out as", "sexual history", "test genetico", "esame del DNA",
    "predisposizione genetica", "mutazione BRCA1", "variante c.123A>G nel gene BRCA2", "BRCA1 c.68_69delAG",
    "distrofia ereditaria", "malattia genetica", "mutazione del gene CFTR", "rischio aumentato per trisomia 21",
    "portatore sano", "DNA profile", "paternity test", "carrier of the mutation", "mutation in BRCA1",
    "impronte digitali", "riconoscimento facciale", "template biometrico", "impronta vocale", "firma grafometrica",
    "his fingerprints", "enrolled fingerprints", "biometric template", "palm vein", "facial recognition",
    "condannato per furto", "condannato a 3 anni per rapina", "condannato in primo grado",
    "sottoposto alla misura cautelare dell'obbligo di firma", "colpevole del reato", "noto alle forze dell'ordine per",
    "reato di cui all'art. 624 c.p. per", "ha patteggiato per", "precedenti penali per", "released from HMP Brixton",
    "2-year sentence for", "lo condanna alla pena", "condanna definitiva per", "sentenza di condanna per",
    "procedimento penale per", "un precedente per", "caution for possession", "casellario giudiziale con annotazioni",
    "condannato alla reclusione", "indagato per", "pregiudicato", "è in carcere", "agli arresti domiciliari",
    "fedina penale", "ha precedenti penali", "è stato arrestato", "assolto per non aver commesso il fatto",
    "was convicted of", "awaiting trial for", "charged with theft", "criminal record for", "pleaded guilty",
    "chiede il battesimo", "fedeli musulmani", "nuovo membro della chiesa Valdese", "attends the local mosque",
    "wears a hijab", "[x] si avvale", "[ X ]  NON si avvale", "Gypsy/Roma", "siede in consiglio comunale per la Lega",
    "took part in anti-government protests", "CGIL quota associativa", "GMB member", "promotore dello sciopero",
    "ai domiciliari", "avviso di garanzia per", "arrestato ieri per", "processo per direttissima",
    "detenzione di sostanze stupefacenti", "braccialetto elettronico", "fattore V Leiden", "eterozigote per",
    "Religione: cattolica", "Etnia: rom", "Partito: PD", "Sindacato di appartenenza: CGIL", "Orientamento sessuale: etero",
    "Genotipo: AA", "Impronte digitali: registrate", "Precedenti penali (se presenti): nessuno", "Race/Ethnicity: White",
    "8 per mille: Chiesa Valdese", "Reati = furto", "Faith: Sikh", "religious beliefs:  none",
]


def frase_art9(r):
    f = r.choice(FRASI_ART9)
    forma = r.randrange(7)
    if forma == 0:
        f = f.upper().replace("È", r.choice(["È", "è"])) if r.random() < 0.5 else f.title()
    elif forma == 1:
        f = f.replace("s", r.choice(["s", "\u017F"])).replace("k", r.choice(["k", "\u212A"]))
    elif forma == 2:
        f = f.replace(" ", r.choice(["\u00A0", "  ", "\n", "\t", " \u2003", "\u2028"]))
    elif forma == 3:
        f = r.choice(["x", "9", "_", "à", "-", "'", "\u0301", "(", "\u017F"]) + f
    elif forma == 4:
        f = r.choice([" ", "", "; ", ". ", ", ", "\n"]).join(r.choice(FRASI_ART9) for _ in range(r.randrange(2, 12)))
    elif forma == 5:
        i = r.randrange(len(f))
        f = f[:i] + r.choice(["", " ", "\u00A0", "x", "\n"]) + f[i:]
    return f + r.choice(["", " ", ".", ": nessuno", " la sua famiglia", "\n"])


def categorie_ancorate(r):
    # Now and then a text long enough (some kB) that the recogniser looks for the places first.
    if r.random() < 0.04:
        return r.choice([" ", "\n", ". ", " e "]).join(
            frase_art9(r) if r.random() < 0.3 else parola(r) for _ in range(r.randrange(700, 1600)))
    return frase_art9(r)


TUTTI.append(categorie_ancorate)


def disturba(r, s):
    forma = r.random()
    if forma < 0.12 and len(s) > 2:  # a break or an invisible character inside
        i = r.randrange(1, len(s))
        return s[:i] + r.choice(DISTURBI) + s[i:]
    if forma < 0.18:  # look-alike letters and digits
        return "".join(SOSIA[c] if c in SOSIA and r.random() < 0.3 else c for c in s)
    if forma < 0.21:
        return r.choice(ALTRI) + s
    if forma < 0.24:
        return s + r.choice(ALTRI)
    return s


def codice_di_lettere(r):
    """A tax code with every digit written as its omocodia letter, as a whole word or next to the
    characters that decide where its word ends (the long s, the Kelvin sign, the dotted and dotless
    i, an underscore, an accented letter)."""
    s = codice_fiscale(r)
    if r.random() < 0.8:
        s = "".join("LMNPQRSTUV"[int(c)] if c.isdigit() else c for c in s.upper()[:15])
        s += controllo_cf(s)
        if r.random() < 0.3:
            s = s.lower()
    if r.random() < 0.3:
        i = r.randrange(len(s))
        s = s[:i] + r.choice(["\u017F", "\u212A", "\u0130", "\u0131"]) + s[i + 1:]
    forma = r.random()
    if forma < 0.2:
        s = r.choice(["\u017F", "\u212A", "\u0130", "\u0131", "_", "\u00E0", "x", "\u2019"]) + s
    elif forma < 0.4:
        s = s + r.choice(["\u017F", "\u212A", "\u0130", "\u0131", "_", "\u00E0", "x", "\u2019"])
    return s


def attorno_alle_giunture(r):
    """Identifiers cut by line breaks, with punctuation and the labels the recognisers read
    placed at chosen distances (just inside and just outside their windows); runs of text without
    punctuation; joints close together; many joints in a row (dense forms)."""
    barriere = ",;:!?\"'()[]{}<>=*&#$^`|~\\"
    def riempitivo(n):
        # Words without punctuation, or a single long run of letters and digits.
        if r.random() < 0.3:
            return "".join(r.choice(LETTERE + "abcdefghij0123456789") for _ in range(n))
        out = []
        while sum(len(w) + 1 for w in out) < n:
            out.append(r.choice(PAROLE + ["carta", "visa", "P.IVA", "iva", "Message-ID", "references"]))
        return " ".join(out)[:n]
    def spezzato():
        s = r.choice([codice_fiscale, partita_iva, iban, carta, email, email, codice_di_lettere])(r)
        if r.random() < 0.05:
            s = r.choice(["\u0131", "\u0130", "i"]) + s[1:] if s[:2].upper() == "IT" else s
        if r.random() < 0.15:
            s = "<" + s + ">"
        if len(s) > 2:
            for _ in range(r.choice([1, 1, 1, 2, 3])):
                i = r.randrange(1, len(s))
                if s[i - 1].isalnum() and s[i].isalnum():
                    s = s[:i] + r.choice(["\n", "-\n", " \n ", "\r\n", "\t\n", "-\r\n  "]) + s[i:]
        return s
    pezzi = []
    for _ in range(r.randrange(1, 8)):
        scelta = r.random()
        if scelta < 0.3:
            # A label a chosen distance before, a barrier at a chosen distance on either side.
            distanza = r.choice([0, 1, 30, 39, 40, 41, 120, 200, 250, 255, 256, 257, 300])
            pezzi.append(r.choice(["carta ", "P.IVA ", "Message-ID: ", "iva ", "", "Visa "]))
            if r.random() < 0.5:
                pezzi.append(r.choice(barriere))
            pezzi.append(riempitivo(distanza))
            pezzi.append(r.choice([" ", "", "\n", r.choice(barriere)]))
            pezzi.append(spezzato())
            pezzi.append(r.choice([" ", "", r.choice(barriere), "\n"]))
            pezzi.append(riempitivo(r.choice([0, 1, 5, 15, 16, 17, 40])))
        elif scelta < 0.45:
            # A dense form: one short field a line, numbers at both ends of the lines.
            for _ in range(r.randrange(2, 30)):
                pezzi.append(r.choice(["tel 3", "CF ", "n. 4", "", "P.IVA "]) + r.choice(
                    [codice_fiscale, partita_iva, carta, telefono])(r) + r.choice(["\n", " \n", ":\n", "-\n"]))
        elif scelta < 0.6:
            pezzi.append(riempitivo(r.randrange(0, 600)))
        elif scelta < 0.7:
            pezzi.append(r.choice(barriere) * r.randrange(1, 4))
        else:
            pezzi.append(spezzato())
        pezzi.append(r.choice(SEPARATORI + ["", "\n", ","]))
    t = "".join(pezzi)
    return disturba(r, t) if r.random() < 0.2 else t


def testo(r):
    if not STORICO and r.random() < 0.25:
        return attorno_alle_giunture(r)
    pezzi = []
    # Now and then a longer text, so that the recognisers meet each other's findings.
    quanti = r.randrange(1, 14) if STORICO or r.random() < 0.97 else r.randrange(40, 200)
    for _ in range(quanti):
        scelta = r.random()
        if scelta < 0.45:
            pezzi.append(parola(r))
        elif scelta < 0.6:
            pezzi.append(r.choice(ETICHETTE))
        else:
            pezzi.append(disturba(r, r.choice(IDENTIFICATIVI if STORICO else TUTTI)(r)))
        pezzi.append(r.choice(SEPARATORI))
    return "".join(pezzi)


# Key-value lines: keys before ":" or "=" after blanks, bullets and quotes, keys too long, signs
# late on the line or after a lone carriage return, lines glued by CR only, inner keys after two
# blanks, and the line break at every distance from the sign.
CHIAVI = ["Nome", "cognome", "Codice fiscale", "e-mail", "Telefono", "IBAN", "password", "Città", "Residenza",
          "data di nascita", "Nominativo", "chiave_api", "x", "Paziente", "Indirizzo/sede", "a" * 41, "É"]
VALORI_DI_CHIAVE = ["Mario Rossi", "rossi", "RSSMRA85T10H501O", "mario@example.it", "333 1234567",
                    "IT60X0542811101000000123456", "Segreto123!", "Milano", "", "null", "'Anna Neri'",
                    "\"Luca\"", "via Roma 1  Cognome: Bianchi", "10/12/1985", "x = y"]


def righe_chiave_valore(r):
    righe = []
    for _ in range(r.randrange(1, 6)):
        riga = r.choice(["", "", " ", "\t", "  ", "- ", "* ", "\t- ", "-", "•"])
        riga += r.choice(["", "", "\"", "'"]) + r.choice(CHIAVI) + r.choice(["", "", "\"", "'"])
        riga += r.choice(["", " ", "\t"]) + r.choice([":", ":", "=", " :", "\r:", ": :", "=="])
        riga += r.choice(["", " ", "  ", "\t"]) + r.choice(VALORI_DI_CHIAVE)
        if r.random() < 0.3:
            riga = parola(r) + r.choice([" ", "\r", ""]) + riga
        righe.append(riga)
    return "".join(riga + r.choice(["\n", "\n", "\r\n", "\r", "\n\n", ""]) for riga in righe)


TUTTI.append(righe_chiave_valore)


# Introducers, titles and their names a few bytes after characters that the library lower-cases
# (some to another length), so that the name recogniser reads them near such characters and away
# from them.
NON_LATINI = ["\u2019", "\u2013", "\u2014", "\u00A0", "\u2003", "\u0130", "\u2126", "\u03A3", "\u1E9E",
              "\u212A", "\u017F", "\u00C9", "\u00DF", "\u0141", "\u20AC"]


def introduttori_tra_pezzi(r):
    pezzi = []
    for _ in range(r.randrange(1, 4)):
        prima = "".join(r.choice("abcdefghij lmnop ") for _ in range(r.randrange(0, 40)))
        dopo = "".join(r.choice("abcdefghij lmnop ") for _ in range(r.randrange(0, 36)))
        segno = r.choice(NON_LATINI)
        introdotto = (r.choice(INTRODUTTORI + ["Verbale", "CV", "Dott.ssa", "il datore di lavoro"]) +
                      r.choice([" ", ": ", " - ", "\n", "\u00A0", "\u2013 "]) +
                      r.choice(["Luca Bianchi", "Anna Maria Neri", "\u00C9lise Dupont", "Ren\u00E9e Ol\u00E9",
                                "Luca \u0141ukasz", "Paolo Di Stefano"]))
        pezzi.append(prima + segno + r.choice(["", segno]) + dopo + r.choice([" ", " ", "", "\n"]) + introdotto)
    return r.choice([" ", "\n", ". "]).join(pezzi)


TUTTI.append(introduttori_tra_pezzi)


# Random tokens about as long as the shortest high-entropy candidate on lines that name a secret
# (or a hash), their runs broken by characters outside the token class, and opening markers of
# private-key blocks whole, cut, misspelt or in the wrong case.
PAROLE_DI_RIGA = ["chiave", "token", "Secret", "PRIVATE", "bearer", "credentials", "api-key", "apikey", "key",
                  "sha256", "hash", "md5", "uuid", "nota", "\u017Fecret", "passphrase", ""]
CARATTERI_DI_TOKEN = LETTERE + LETTERE.lower() + "0123456789" + "+/_=-"
ROTTURE_DI_TOKEN = [".", " ", ":", "\u00E9", "\u00A0", "\n", "#", "\u017F"]
MARCATORI_PEM = ["-----BEGIN PRIVATE KEY-----", "-----BEGIN RSA PRIVATE KEY-----", "-----BEGIN ",
                 "----BEGIN PRIVATE KEY-----", "-----BEGIN\u00A0PRIVATE KEY-----", "-----begin private key-----",
                 "-----END PRIVATE KEY-----"]


def token_casuali(r):
    righe = []
    for _ in range(r.randrange(1, 5)):
        if r.random() < 0.15:
            corpo = "".join(r.choice(CARATTERI_DI_TOKEN) for _ in range(r.randrange(10, 70)))
            righe.append(r.choice(MARCATORI_PEM) + "\n" + corpo)
            continue
        riga = r.choice(PAROLE_DI_RIGA) + r.choice([": ", "=", " ", "\t", ""])
        for _ in range(r.randrange(1, 4)):
            riga += "".join(r.choice(CARATTERI_DI_TOKEN) for _ in range(r.randrange(18, 31)))
            if r.random() < 0.5:
                riga += r.choice(ROTTURE_DI_TOKEN)
        righe.append(riga)
    return "\n".join(righe)


TUTTI.append(token_casuali)


# Document numbers of every shape near the labels that announce them: codes with letters that
# (?i) reads as ASCII ones, digits of other scripts and every separator, American numbers with
# hyphens, British licences and insurance numbers, machine-readable lines, glued to the words
# around them; birth keywords inside words and in capitals.
ETICHETTE_DI_DOCUMENTO = ["passaporto", "Passport", "PASSEPORT", "carta d'identità", "C.I.", "ci n", "cie",
                          "patente", "documento", "doc.", "permesso di soggiorno", "visto", "residence permit",
                          "SSN", "soc. sec", "ss#", "NI number", "nino", "n.i.", "national insurance", ""]
CIFRA_DI_FORMA = list("0123456789") * 20 + CIFRE_ALTRE


def numeri_di_forma(r):
    def cifre(n):
        return "".join(r.choice(CIFRA_DI_FORMA) for _ in range(n))

    def lettere(n, alfabeto=LETTERE + "ſKa9"):
        return "".join(r.choice(alfabeto) for _ in range(n))

    forma = r.randrange(8)
    if forma == 0:
        numero = lettere(r.randrange(1, 3)) + r.choice(["", "", " ", "-", "\u00A0"]) + cifre(r.randrange(4, 10)) + \
            lettere(r.randrange(0, 3))
    elif forma == 1:
        numero = lettere(1) + cifre(1) + lettere(1) + cifre(6) + lettere(1)
    elif forma == 2:
        numero = cifre(3) + r.choice(["-", "-", " ", "--"]) + cifre(2) + "-" + cifre(r.randrange(3, 6))
    elif forma == 3:
        numero = lettere(5, LETTERE + "9") + cifre(6) + lettere(2, LETTERE + "9") + cifre(1) + lettere(2)
    elif forma == 4:
        sep = r.choice(["", " ", "\u00A0"])
        numero = lettere(2) + "".join(sep + cifre(2) for _ in range(3)) + sep + lettere(1, "ABCDE")
    elif forma == 5:
        numero = lettere(1) + cifre(r.randrange(6, 10))
    elif forma == 6:
        numero = "".join(r.choice(LETTERE + "0123456789<<<<") for _ in range(r.randrange(3, 46)))
        return r.choice(["", "\n", "x\n", "\r\n"]) + numero + r.choice(["", "\n", "\r\n", " ", "a"])
    else:
        parola_chiave = r.choice(["nato il", "NATO IL", "naſcita", "Data di nascita", "n. il", "xnata il", "nata/o a"])
        return r.choice(["", "x", "9", "_"]) + parola_chiave + r.choice([" ", ": ", "  ", "\n"]) + \
            r.choice(["12/03/1970", "1970-03-12", "3 marzo 1970", "12031970", "1/2/70"])
    prima = r.choice(["", "", " ", "x", "9", "é", "(", "\n", "_"])
    dopo = r.choice(["", " ", ".", "x", "9", "\n", "é"])
    etichetta = r.choice(ETICHETTE_DI_DOCUMENTO)
    if etichetta and r.random() < 0.2:
        etichetta = etichetta.upper()
    return etichetta + r.choice([" ", ": ", " n. ", "", "\u00A0", " " * r.randrange(1, 40)]) + prima + numero + dopo


TUTTI.append(numeri_di_forma)


# Street-type words, IBANs and eleven-character runs in the shapes their place walks read: every
# street type in any case, with U+017F for "s" and "À" for "à", glued to what stands before and
# after it; IBANs with every separator, digits of other scripts and cut short; runs of digits and
# of the letters OCR reads as digits, eleven or thirteen long, with "IT" or not.
TIPI_DI_STRADA = ["viale", "v.le", "vicolo", "piazzale", "piazza", "p.zza", "p.za", "p.le", "lungomare",
                  "circonvallazione", "contrada", "c.da", "frazione", "fraz.", "localita", "località", "loc.",
                  "traversa", "galleria", "riviera", "salita", "strada", "str.", "borgo", "largo", "corso", "c.so",
                  "calle", "via", "v.", "vi", "stradale", "viaa"]
SEPARATORI_IBAN = ["", "", " ", "\u00A0", "\t", ".", "-", "/", "\r\n", "  ", " . ", "\u2003", "_"]


def forme_di_posto(r):
    def varia(parola):
        lettere = []
        for c in parola:
            scelta = r.random()
            if c == "s" and scelta < 0.15:
                lettere.append("\u017F")
            elif c == "\u00E0" and scelta < 0.4:
                lettere.append("\u00C0")
            elif scelta < 0.3:
                lettere.append(c.upper())
            else:
                lettere.append(c)
        return "".join(lettere)

    prima = r.choice(["", "", " ", "x", "9", "\u00E9", "(", "\n", "_", ".", "'", "\u00A0"])
    dopo = r.choice(["", " ", ".", "x", "9", "\n", "\u00E9", ",", "\u0663"])
    forma = r.randrange(3)
    if forma == 0:
        tipo = varia(r.choice(TIPI_DI_STRADA))
        nome = r.choice(["Roma", "roma", "dei Mille", "Garibaldi", "San Marco", "\u00C8rba", "x", "12"])
        numero = r.choice(["", " 12", " 5/b", " n. 7", ", 3", " snc", " 12 bis"])
        return prima + tipo + r.choice([" ", "\u00A0", "\t", "", "  ", "\n", "-"]) + nome + numero + dopo
    if forma == 1:
        corpo = r.choice(["IT60X0542811101000000123456", "it60x0542811101000000123456", "DE89370400440532013000",
                          "GB82WEST12345698765432", "NO9386011117947", "FR1420041010050500013M02606",
                          "IT6OXO542811101000000123456", "SM86U0322509800000000270100"])
        pezzi = []
        for i, c in enumerate(corpo):
            if i > 0 and r.random() < 0.25:
                pezzi.append(r.choice(SEPARATORI_IBAN))
            if c.isdigit() and r.random() < 0.03:
                c = chr(0x0660 + int(c))
            pezzi.append(c)
        testo = "".join(pezzi)
        if r.random() < 0.2:
            testo = testo[:r.randrange(len(testo) + 1)]
        return prima + testo + dopo
    classe = "0123456789" * 4 + "OIDQLZSGTB" + "abx"
    lunghezza = r.choice([10, 11, 11, 11, 12, 13, 13, 14])
    serie = "".join(r.choice(classe) for _ in range(lunghezza))
    if r.random() < 0.3:
        serie = "IT" + serie[2:]
    return prima + serie + dopo


TUTTI.append(forme_di_posto)


# Plates after the labels that announce them (in other cases, with long s and Kelvin sign, at
# every distance), capitals and digits in every grouping with blanks, hyphens and no-break spaces,
# digits of other scripts; phone numbers in every grouping after the words that make them count
# or the labels that rule them out, runs of digits glued to letters, brackets and plus signs.
ETICHETTE_DI_TARGA = ["Registration", "reg no", "Reg. No", "reg.", "VRM", "number plate", "licence plate",
                      "license plate", "plate", "targa", "Kennzeichen", "KENNZEICHEN", "immatriculation",
                      "matrícula", "matricula", "regiſtration", "\u212Aennzeichen", "Targa", ""]
PAROLE_DI_TELEFONO = ["tel", "Tel.", "telefono", "cell", "cellulare", "mobile", "fax", "recapito", "numero verde",
                      "contatto", "phone", "numero", "@", "chiamare", "whatsapp", "sms", "t.", "m.", "uff.", "info",
                      "fattura", "cod.", "n.", "n\u00B0", "rif", "#", "\u20AC", "importo", "TEL", "telefonico",
                      "Numero\u00A0verde", "numero\nverde", "r\u0130spond", "ſms", ""]


def targhe_e_telefoni(r):
    def cifre(n, altre=True):
        alfabeto = "0123456789" * 6 + ("".join(CIFRE_ALTRE) if altre else "")
        return "".join(r.choice(alfabeto) for _ in range(n))

    def maiuscole(n):
        return "".join(r.choice(LETTERE) for _ in range(n))

    sep = lambda: r.choice(["", "", " ", "-", "\u00A0", "  ", ".", "/", "\u2003", "\t"])
    forma = r.randrange(6)
    if forma == 0:  # foreign or British plate shapes
        pezzi = [maiuscole(r.randrange(1, 4)), sep(), maiuscole(r.randrange(0, 3)), sep(), cifre(r.randrange(1, 8)),
                 sep(), maiuscole(r.randrange(0, 4))]
        numero = "".join(pezzi)
    elif forma == 1:
        numero = maiuscole(2) + cifre(2) + r.choice(["", " ", "\u00A0", "-"]) + maiuscole(3)
    elif forma == 2:  # Italian numbers and prefixes
        numero = r.choice(["", "", "+39", "+39 ", "(+39) ", "0039 ", "+ 39.", "(+39)", "+", "00", "(0"]) + \
            r.choice(["3", "0", "1", "7", "07"]) + cifre(r.randrange(1, 5), False)
        for _ in range(r.randrange(0, 4)):
            numero += sep() + cifre(r.randrange(1, 9), r.random() < 0.1)
    elif forma == 3:  # dictated digit by digit, or North-American
        if r.random() < 0.5:
            numero = r.choice("0331") + "".join(r.choice([" ", ".", "-", "\t"]) + cifre(1, False)
                                                 for _ in range(r.randrange(6, 13)))
        else:
            numero = "(" + cifre(3, False) + ")" + r.choice(["", " ", "\u00A0"]) + cifre(3) + \
                r.choice(["-", ".", " "]) + cifre(4)
    elif forma == 4:  # long digit runs and digit groups
        numero = "".join(cifre(r.randrange(1, 12), r.random() < 0.1) + sep() for _ in range(r.randrange(1, 5)))
    else:
        numero = telefono(r)
    etichetta = r.choice(ETICHETTE_DI_TARGA if forma < 2 else PAROLE_DI_TELEFONO)
    if etichetta and r.random() < 0.2:
        etichetta = etichetta.upper() if r.random() < 0.5 else etichetta.lower()
    prima = r.choice(["", "", "", " ", "x", "9", "_", "\u00E9", "(", "\n", "a"])
    dopo = r.choice(["", "", " ", ".", "x", "9", "\n", "\u00E9", ")", "a", "_"])
    distanza = r.choice([": ", " ", "", "\u00A0", " n. ", "\n", " " * r.randrange(1, 130),
                         " " + " ".join(parola(r) for _ in range(r.randrange(1, 12))) + " "])
    return etichetta + distanza + prima + numero + dopo


TUTTI.append(targhe_e_telefoni)


# Variants named after their genes, now and then in a text long enough for the places where the
# cues may begin to be looked for first: names of one to ten capitals and digits, other white
# space after them or none, glued to what precedes them.
MAIUSCOLE_E_CIFRE = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"


def varianti_del_gene(r):
    def variante():
        nome = r.choice(MAIUSCOLE_E_CIFRE[:26]) + "".join(r.choice(MAIUSCOLE_E_CIFRE) for _ in range(r.randrange(10)))
        spazio = r.choice([" ", " ", "  ", "\u00A0", "\n", "\t", "\u2003", "\u3000", "\u0085", ""])
        dopo = r.choice(["c.68_69delAG", "p.Arg117His", "g.123A>G", "Phe508Del", "c.", "p.x", "Arg117his", "P.12"])
        return r.choice(["", "", " ", "x", "_", "\u00E0", "-", "(", "9"]) + nome + spazio + dopo

    if r.random() < 0.08:
        return r.choice([" ", "\n", ". "]).join(
            variante() if r.random() < 0.3 else parola(r) for _ in range(r.randrange(700, 1400)))
    return variante()


TUTTI.append(varianti_del_gene)


# Runs of digits of every length, one digit over and over or mixed, with digits of other scripts,
# separators, dotted groups and the beginnings of numbers before, inside and after them: the walks
# over digits meet runs far longer than any number.
ALTRE_CIFRE = ["\u0663", "\u0969", "\uff13", "\U0001d7d1", "\u0e53", "\u09e9"]
TRA_LE_CIFRE = ["", " ", ".", "-", "/", ",", "\n", "\u00a0", "\u202f", "\u200b", "\u00ad", "+", "(", ")", "a", "X",
                "\u00e8", "_"]
PRIMA_DELLE_CIFRE = ["", "", "IT", "IT60X", "+39 ", "+", "00", "(", "(+39) ", "tel. ", "CF ", "IBAN ", "P.IVA ",
                     "carta ", "CAP ", "via Roma ", "x", "n. "]


def serie_di_cifre(r):
    lunghezza = r.choice([r.randrange(1, 30), r.randrange(1, 300), r.randrange(1, 3000)])
    scelta = r.random()
    if scelta < 0.35:
        serie = r.choice("0123456789") * lunghezza
    elif scelta < 0.6:
        serie = "".join(r.choice("0123456789") for _ in range(lunghezza))
    elif scelta < 0.7:
        serie = r.choice(ALTRE_CIFRE) * lunghezza
    elif scelta < 0.8:
        serie = ".".join(str(r.randrange(300)) for _ in range(lunghezza // 3 + 1))
    else:
        tra = [r.choice(TRA_LE_CIFRE + ALTRE_CIFRE) for _ in range(3)]
        serie = "".join(r.choice("0123456789") if r.random() < 0.85 else r.choice(tra) for _ in range(lunghezza))
    return r.choice(PRIMA_DELLE_CIFRE) + serie + r.choice(TRA_LE_CIFRE) + r.choice(PRIMA_DELLE_CIFRE)


TUTTI.append(serie_di_cifre)


# What the folded run and the stitched view could turn into "IT" + eleven digits.
PIEGA = {ord(c): None for c in "\u00AD\u034F\u180E\u200B\u200C\u200D\u200E\u200F\u202A\u202B\u202C\u202D"
         "\u202E\u2060\u2061\u2062\u2063\u2064\uFEFF"}
PIEGA.update({0x0399: "I", 0x03A4: "T", 0x0422: "T"})
PIEGA.update({c: chr(c - 0xFEE0) for c in range(0xFF01, 0xFF5F)})
IT_INCOLLATO = re.compile(r"IT[0-9]{11}")
ROTTURE = re.compile(r"[\s\-]+")


def ammesso(t):
    if not STORICO:
        return True
    compatto = ROTTURE.sub("", t.translate(PIEGA))
    return not IT_INCOLLATO.search(compatto)


def genera(percorso, quanti, seme):
    r = random.Random(seme)
    scritti = 0
    esclusi = 0
    with open(percorso, "wb") as f:
        while scritti < quanti:
            t = testo(r)
            if not ammesso(t):
                esclusi += 1
                continue
            b = t.encode("utf-8")
            f.write(b"%d\n" % len(b))
            f.write(b)
            scritti += 1
    return esclusi


def compila_driver(albero, uscita):
    costruzione = os.path.join(albero, "build-rel")
    comando = [
        "g++", "-std=c++23", "-O2", "-o", uscita, os.path.join(QUI, "motore.cpp"),
        "-I" + os.path.join(albero, "core/detection/include"),
        "-I" + os.path.join(albero, "packages/shared-types/include"),
        os.path.join(costruzione, "core/detection/libmirvessa_detection.a"),
        os.path.join(costruzione, "packages/shared-types/libmirvessa_shared_types.a"),
        "-lfmt", "-lpcre2-8", "-licui18n", "-licuuc", "-licudata",
    ]
    subprocess.run(comando, check=True)


def main():
    a = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    a.add_argument("--vecchio", required=True)
    a.add_argument("--nuovo", required=True)
    a.add_argument("--testi", type=int, default=1_000_000)
    a.add_argument("--seme", type=int, default=1)
    a.add_argument("--lavoro", default=None)
    a.add_argument("--storico", action="store_true",
                   help="solo testi che anche i motori precedenti alle classi Unicode leggono allo stesso modo")
    a.add_argument("--da-tabella", action="store_true",
                   help="il primo stadio del rilevamento (regole, codici fiscali annunciati, tabelle)")
    argomenti = a.parse_args()
    global STORICO
    STORICO = argomenti.storico
    lavoro = argomenti.lavoro or tempfile.mkdtemp(prefix="differenziale-")
    os.makedirs(lavoro, exist_ok=True)
    testi = os.path.join(lavoro, "testi.bin")
    esclusi = genera(testi, argomenti.testi, argomenti.seme)
    print(f"{argomenti.testi} testi generati (seme {argomenti.seme}, {esclusi} scartati), "
          f"{os.path.getsize(testi)} byte", flush=True)
    uscite = {}
    for nome, albero in (("vecchio", argomenti.vecchio), ("nuovo", argomenti.nuovo)):
        driver = os.path.join(lavoro, "motore-" + nome)
        compila_driver(albero, driver)
        uscite[nome] = os.path.join(lavoro, nome + ".out")
    processi = []
    for nome in uscite:
        with open(testi, "rb") as ingresso, open(uscite[nome], "wb") as uscita:
            processi.append(subprocess.Popen([os.path.join(lavoro, "motore-" + nome)] +
                                             (["--da-tabella"] if argomenti.da_tabella else []),
                                             stdin=ingresso, stdout=uscita))
    for p in processi:
        if p.wait() != 0:
            sys.exit("un driver è terminato con errore")
    with open(uscite["vecchio"], "rb") as f1, open(uscite["nuovo"], "rb") as f2:
        vecchi = f1.read().split(b"--\n")
        nuovi = f2.read().split(b"--\n")
    diversi = [i for i in range(max(len(vecchi), len(nuovi)))
               if i >= len(vecchi) or i >= len(nuovi) or vecchi[i] != nuovi[i]]
    if len(vecchi) != len(nuovi):
        print(f"numero di risultati diverso: {len(vecchi)} contro {len(nuovi)}")
    errori = sum(1 for v in vecchi if v.startswith(b"ERRORE"))
    print(f"risultati confrontati: {min(len(vecchi), len(nuovi)) - 1}, diversi: {len(diversi)}, "
          f"errori di limite: {errori}")
    for i in diversi[:5]:
        print(f"--- testo {i}\nvecchio:\n{vecchi[i].decode() if i < len(vecchi) else ''}"
              f"nuovo:\n{nuovi[i].decode() if i < len(nuovi) else ''}")
    sys.exit(1 if diversi else 0)


if __name__ == "__main__":
    main()
