#!/usr/bin/env python3
"""Differential run of the detection and protection commands: two builds of mirvessa-invoke, the
same texts, byte-for-byte equal answers.

  confronta_rilevamento.py --vecchio INVOKE --nuovo INVOKE [--risorse-vecchio DIR --risorse-nuovo DIR]
                           [--generati N] [--seme S] [--lunghi] [--ostili] [--letterali DIR ...]
                           [--vettori DIR] [--corpus DIR] [--processi P] [--solo-rilevamento]
                           [TESTO ...]

For every text (the files named, and N generated ones rich in person names, each made of many of
the cases of confronta_propagazione.py), detect_entities runs in both builds without the name
recogniser and, when the resource directories are given, with it; the exit status, the answer and
the diagnostics must be equal. Then (unless --solo-rilevamento) protect_text protects the findings
of the old build (with the recogniser when there is one) in both builds: the protected texts must
be equal, and so must the mappings, decrypted with the local key of the data directory both builds
share (the encrypted forms differ by their fresh nonces).

More texts: --lunghi the kinds of tests/prestazioni/testi_lunghi.py at 0.1, 1 and 4 MiB and a
contract of 40 and 1,500 pages; --ostili long runs of digits, of labels, of one name and of
capitals, text without blanks, control characters, odd Unicode and 300 delimited tables made at
random (headers, quotes, ragged rows, every line end); --letterali the string literals
of the C++ files of each folder given; --vettori the rows of the peer test vectors (*.tsv, each
row's text, else its value, one text per row); --corpus the token-per-line files (*.tsv) put back
into passages of prose, as tools/misura_ner_prosa.py does, twenty passages a text. A file that is
not UTF-8 is read with its bad bytes replaced. P texts go through at once (each worker in a data
folder of its own).
"""

import argparse
import base64
import concurrent.futures
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import threading

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

QUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, QUI)
from confronta_propagazione import testo_e_nomi  # noqa: E402
from confronta_comandi import gruppi_di_letterali  # noqa: E402

sys.path.insert(0, os.path.join(QUI, "..", "prestazioni"))
import testi_lunghi  # noqa: E402


def esegui(invoke, comando, argomenti, ambiente, risorse=None):
    opzioni = ["--risorse", risorse] if risorse else []
    p = subprocess.run([invoke, comando, "-"] + opzioni, input=json.dumps(argomenti).encode(),
                       capture_output=True, env=ambiente)
    return p.returncode, p.stdout, p.stderr


def leggi(percorso):
    with open(percorso, "rb") as f:
        return f.read().decode("utf-8", "replace")


def testi_lunghi_generati():
    """The kinds of testi_lunghi.py at a few sizes, made as its command line makes them."""
    testi = []
    for tipo in ("denso", "lettera", "telefoni", "codici", "piegati", "lettera_nbsp", "denso_piegato", "riga"):
        for mebibyte in (0.1, 1, 4):
            if tipo == "riga" and mebibyte != 0.1:
                continue
            uscita = subprocess.run([sys.executable, testi_lunghi.__file__, tipo, str(mebibyte)], check=True,
                                    capture_output=True).stdout.decode("utf-8")
            testi.append((f"{tipo}-{mebibyte}", uscita))
    for pagine, una_riga in ((40, False), (40, True), (1500, False)):
        uscita = subprocess.run([sys.executable, testi_lunghi.__file__, "contratto", "0", "--pagine", str(pagine)] +
                                (["--una-riga"] if una_riga else []), check=True, capture_output=True)
        testi.append((f"contratto-{pagine}{'-riga' if una_riga else ''}", uscita.stdout.decode("utf-8")))
    return testi


def testi_ostili(r):
    """Inputs shaped against the scanners' loops: long runs, labels and names over and over, no
    blanks, control characters and characters whose case or width is unusual."""
    cf = "RSSMRA85T10A562S"
    strani = ["\u0130", "\u0131", "\u212A", "\u017F", "\u1E9E", "\u00DF", "\u03A3", "\u03C2", "\uFB01", "\u0301",
              "\u200B", "\u200D", "\u00AD", "\u00A0", "\u2028", "\u202E", "\uFEFF", "\uFF21", "\U0001F600",
              "\u4E2D", "\u0663", "\u00BB", "\u2013", "\x7f", "\x01", "\x00", "\r", "\t"]
    testi = [
        ("cifre", "1" * 300_000),
        ("cifre-a-gruppi", " ".join(["0123"] * 100_000)),
        ("cifre-e-lettere", "".join(r.choice("0123456789OIlS") for _ in range(200_000))),
        ("etichette-cf", "C.F. " * 100_000),
        ("etichette-cf-con-codice", ("codice fiscale: " + cf + " ") * 20_000),
        ("etichette-cf-a-gruppi", ("c.f. RSS MRA 85T1O A562S\n") * 20_000),
        ("etichette-cf-incollate", "c.f.c.f.cod.cod.fisc.codice fiscodice fisc" * 5_000 + " " + cf),
        ("etichette-cf-tutte", " ".join(r.choice(["C", "c", "COD", "cod", "Codice", "CODICE"]) +
                                        r.choice(["", " ", ".", ". ", ".  "]) +
                                        r.choice(["F", "f", "fisc", "FISC", "Fiscale", "fiscale"]) +
                                        r.choice(["", ".", ":", " ", "-", "="]) + r.choice(["", " ", "\n"]) +
                                        r.choice([cf, "RSS MRA 85T10 A562S", "RSSMRA85T1OA562S", cf.lower(), "X"])
                                        for _ in range(30_000))),
        ("nome-ripetuto", "Il signor Mario Rossi. " + "Rossi " * 100_000),
        ("nome-senza-spazi", "Mario Rossi " + "MarioRossi" * 50_000),
        ("maiuscole", "MARIO ROSSI E LUIGI BIANCHI HANNO FIRMATO. " * 20_000),
        ("maiuscole-miste", " ".join(r.choice(["MARIO", "Rossi", "LUIGI", "bianchi", "DE LUCA", "Anna"])
                                     for _ in range(100_000))),
        ("tabella", "Nome;Cognome;Città;Telefono\n" + "".join(
            f"{r.choice(['Mario', 'Anna', 'Luca'])};{r.choice(['Rossi', 'Verdi', 'Neri'])};Roma;333 1234567\n"
            for _ in range(20_000))),
        ("tabella-tab", "Nome\tCognome\n" + "Mario\tRossi\n" * 30_000),
        ("senza-spazi", "".join(r.choice("abcdefghilmnoprstuvzABCDEF@.") for _ in range(500_000))),
        ("controllo", "".join(r.choice(["\x01", "\x02", "\x1f", "\x7f", "\x00", "a", " ", "\r", "\n", "\r\n"])
                              for _ in range(100_000))),
        ("a-capo-soli", "Mario Rossi\r" * 30_000),
        ("unicode", "".join(r.choice(strani + ["Mario", " Rossi", " ", "c.f.", cf])
                            for _ in range(100_000))),
        ("righe-lunghe", ("Gentile Mario Rossi, " + "parola " * 50_000 + "\n") * 5),
        ("vuoto", ""),
        ("spazi", " " * 100_000),
    ]
    testi += [(f"tabella-a-caso{i}", tabella_a_caso(r)) for i in range(300)]
    return testi


INTESTAZIONI = ["Nome", "Cognome", "nome e cognome", "Città", "Comune di residenza", "Telefono", "e-mail", "Email",
                "Codice fiscale", "CF", "Data di nascita", "Indirizzo", "ID", "Note", "Importo", "user id", "Name",
                "Surname", "Nominativo", "Intestatario", "", "Cellulare", "Provincia", "Azienda"]
CELLE = ["Mario", "Rossi", "Anna Maria", "De Luca", "Roma", "Milano", "333 1234567", "+39 02 1234567",
         "mario.rossi@example.it", "RSSMRA85T10A562S", "12/03/1985", "Via Roma 1", "42", "", " ", "null", "x",
         "sì", "[PERSONA_1]", "Pagato", "1.234,56 €", "nessuno", "Luca \"il Grande\"", "a;b", "a,b", "riga\nsotto",
         "città", "ROSSI", "d'Angelo"]


def tabella_a_caso(r):
    """A delimited text: a header (or none), rows of cells quoted or not, the separator inside
    quotes, doubled and unclosed quotes, short and long rows, line ends of every kind."""
    separatore = r.choice([";", ",", "\t", "|", ";", ","])
    colonne = r.randrange(1, 7)
    righe = []

    def cella(valore):
        k = r.random()
        if k < 0.15 or separatore in valore or "\n" in valore:
            return '"' + valore.replace('"', '""') + '"'
        if k < 0.18:
            return '"' + valore  # never closed
        if k < 0.2:
            return " " + valore + " "
        return valore.replace("\n", " ")

    if r.random() < 0.85:
        righe.append(separatore.join(cella(r.choice(INTESTAZIONI)) for _ in range(colonne)))
    for _ in range(r.randrange(0, 40)):
        larghezza = colonne if r.random() < 0.85 else r.randrange(1, colonne + 3)
        righe.append(separatore.join(cella(r.choice(CELLE)) for _ in range(larghezza)))
    fine_riga = r.choice(["\n", "\r\n", "\r", "\n\n"])
    testo = fine_riga.join(righe) + r.choice(["", fine_riga])
    if r.random() < 0.2:
        testo = r.choice(["Gentile cliente,\n", "Elenco:\n\n", "\ufeff", ""]) + testo + r.choice(["\nSaluti", ""])
    return testo


def letterali_di(cartelle):
    """The string literals of the C++ files of the folders (joined where adjacent), 4 bytes or more."""
    visti = set()
    testi = []
    for cartella in cartelle:
        for nome in sorted(os.listdir(cartella)):
            if not nome.endswith((".cpp", ".h")):
                continue
            try:
                gruppi = gruppi_di_letterali(leggi(os.path.join(cartella, nome)))
            except ValueError:
                # An escape the literal reader does not know (inside a character literal).
                print(f"letterali di {nome} saltati", file=sys.stderr)
                continue
            for _, _, valore in gruppi:
                valore = valore.encode("utf-8", "surrogateescape").decode("utf-8", "replace")
                if len(valore) >= 4 and valore not in visti:
                    visti.add(valore)
                    testi.append((f"{nome}:{len(testi)}", valore))
    return testi


def righe_dei_vettori(cartella):
    """One text per row of the peer vectors: the row's own text, else its value."""
    testi = []
    sostituzioni = {"\\\\": "\\", "\\t": "\t", "\\n": "\n", "\\r": "\r"}
    for nome in sorted(os.listdir(cartella)):
        if not nome.endswith(".tsv"):
            continue
        righe = leggi(os.path.join(cartella, nome)).split("\n")[1:]
        for numero, riga in enumerate(righe):
            campi = riga.split("\t")
            if len(campi) < 5:
                continue
            valore, testo = (re.sub(r"\\[\\tnr]", lambda m: sostituzioni[m.group(0)], c) for c in (campi[0], campi[4]))
            testi.append((f"{nome}:{numero + 2}", testo or valore))
    return testi


def passi_del_corpus(cartella):
    sys.path.insert(0, os.path.join(QUI, "..", "..", "tools"))
    import misura_ner_prosa
    testi = []
    for nome in sorted(os.listdir(cartella)):
        if not nome.endswith(".tsv"):
            continue
        passi = [testo for testo, _ in misura_ner_prosa.passi(os.path.join(cartella, nome))]
        for i in range(0, len(passi), 20):
            testi.append((f"{nome}:{i}", b"\n\n".join(passi[i:i + 20]).decode("utf-8")))
    return testi


def mapping_in_chiaro(cifrato, chiave):
    nonce, corpo = cifrato.split(".")
    return AESGCM(chiave).decrypt(base64.b64decode(nonce), base64.b64decode(corpo), None)


def main():
    a = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    a.add_argument("--vecchio", required=True)
    a.add_argument("--nuovo", required=True)
    a.add_argument("--risorse-vecchio")
    a.add_argument("--risorse-nuovo")
    a.add_argument("--generati", type=int, default=200)
    a.add_argument("--seme", type=int, default=1)
    a.add_argument("--lunghi", action="store_true")
    a.add_argument("--ostili", action="store_true")
    a.add_argument("--letterali", action="append", default=[])
    a.add_argument("--vettori")
    a.add_argument("--corpus")
    a.add_argument("--processi", type=int, default=1)
    a.add_argument("--solo-rilevamento", action="store_true")
    a.add_argument("testi", nargs="*")
    o = a.parse_args()
    lavoro = tempfile.mkdtemp(prefix="differenziale-rilevamento-")
    locale = threading.local()
    contatore = iter(range(1 << 30))
    blocco = threading.Lock()

    def ambiente():
        if not hasattr(locale, "ambiente"):
            with blocco:
                base = os.path.join(lavoro, str(next(contatore)))
            locale.ambiente = dict(os.environ, XDG_DATA_HOME=os.path.join(base, "xdg"),
                                   MIRVESSA_CHIAVE_SOLO_FILE="1", MIRVESSA_DATA_DIR=os.path.join(base, "dati"))
            for variabile in ("MIRVESSA_NER_PYTHON", "MIRVESSA_NER_SCRIPT", "MIRVESSA_DEV_NER_MODEL"):
                locale.ambiente.pop(variabile, None)
        return locale.ambiente

    testi = [(os.path.basename(percorso), leggi(percorso)) for percorso in o.testi]
    r = random.Random(o.seme)
    for i in range(o.generati):
        testi.append(("generato%d" % i, "\n\n".join(testo_e_nomi(r)[0] for _ in range(r.randrange(10, 30)))))
    if o.lunghi:
        testi += testi_lunghi_generati()
    if o.ostili:
        testi += testi_ostili(r)
    if o.letterali:
        testi += letterali_di(o.letterali)
    if o.vettori:
        testi += righe_dei_vettori(o.vettori)
    if o.corpus:
        testi += passi_del_corpus(o.corpus)

    modi = [("senza riconoscitore", None, None)]
    if o.risorse_vecchio and o.risorse_nuovo:
        modi.append(("con riconoscitore", o.risorse_vecchio, o.risorse_nuovo))

    def un_testo(nome_e_testo):
        """(detections compared, protections compared, findings, propagated, mapping entries, differences)."""
        nome, testo = nome_e_testo
        rilevamenti = protezioni = trovate = propagate = voci = 0
        diversi = []
        entita_per_proteggere = None
        for modo, risorse_vecchio, risorse_nuovo in modi:
            vecchio = esegui(o.vecchio, "detect_entities", {"text": testo}, ambiente(), risorse_vecchio)
            nuovo = esegui(o.nuovo, "detect_entities", {"text": testo}, ambiente(), risorse_nuovo)
            rilevamenti += 1
            if vecchio != nuovo:
                diversi.append((nome, modo, vecchio, nuovo))
                continue
            if vecchio[0] == 0:
                entita = json.loads(vecchio[1])["entities"]
                trovate += len(entita)
                propagate += sum(1 for e in entita if e["id"].startswith("propagato_"))
                entita_per_proteggere = entita
        if entita_per_proteggere is None or o.solo_rilevamento:
            return rilevamenti, protezioni, trovate, propagate, voci, diversi
        argomenti = {"text": testo, "entities": entita_per_proteggere, "mode": "pseudonymize"}
        vecchio = esegui(o.vecchio, "protect_text", argomenti, ambiente())
        nuovo = esegui(o.nuovo, "protect_text", argomenti, ambiente())
        protezioni += 1
        if vecchio[0] != nuovo[0] or vecchio[0] != 0:
            if vecchio != nuovo:
                diversi.append((nome, "protezione", vecchio, nuovo))
            return rilevamenti, protezioni, trovate, propagate, voci, diversi
        with open(os.path.join(ambiente()["MIRVESSA_DATA_DIR"], "local.key"), "rb") as f:
            chiave = base64.b64decode(f.read().strip())
        risposta_vecchia = json.loads(vecchio[1])
        risposta_nuova = json.loads(nuovo[1])
        chiari = [mapping_in_chiaro(x["mapping_cifrato"], chiave) for x in (risposta_vecchia, risposta_nuova)]
        voci += len(json.loads(chiari[0])["mappings"])
        if risposta_vecchia["protected_text"] != risposta_nuova["protected_text"] or chiari[0] != chiari[1]:
            diversi.append((nome, "protezione", vecchio, nuovo))
        return rilevamenti, protezioni, trovate, propagate, voci, diversi

    totali = [0, 0, 0, 0, 0]
    diversi = []
    with concurrent.futures.ThreadPoolExecutor(max(1, o.processi)) as gruppo:
        for esito in gruppo.map(un_testo, testi):
            for k in range(5):
                totali[k] += esito[k]
            diversi += esito[5]
    print(f"testi: {len(testi)}, rilevamenti confrontati: {totali[0]}, trovate: {totali[2]}, "
          f"propagate: {totali[3]}, protezioni confrontate: {totali[1]}, voci di mapping: {totali[4]}, "
          f"diversi: {len(diversi)}")
    for nome, modo, vecchio, nuovo in diversi[:3]:
        print(f"--- {nome} ({modo})\nvecchio: {vecchio[0]} {vecchio[1][:1500]!r} {vecchio[2][:300]!r}\n"
              f"nuovo: {nuovo[0]} {nuovo[1][:1500]!r} {nuovo[2][:300]!r}")
    sys.exit(1 if diversi else 0)


if __name__ == "__main__":
    main()
