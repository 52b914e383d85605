"""A stand-in name recogniser for the tests: the line protocol of the real one, a small built-in
list of names and places, and one misbehaviour per failure path chosen by MIRVESSA_FINTO_MODO.

  riconoscitore_finto.py MODEL --servizio   session: readiness line, then one answer per request
  riconoscitore_finto.py MODEL              one-shot: raw text on stdin, one JSON document out

Every start appends "avvio <pid>" and every request "richiesta <pid>" to MIRVESSA_FINTO_LOG
(when set), so tests can count processes and recognitions. MIRVESSA_FINTO_ATTESA is the delay,
in seconds, of the slow modes.
"""

import json
import os
import sys
import time

# Found case-sensitively, so "LUCIA FERRARI" is missed and "Lucia Ferrari" is not.
NOMI = [
    ("Lucia Ferrari", "PER"),
    ("Ferrari Lucia", "PER"),
    ("Mario Rossi", "PER"),
    ("Giulia Bianchi", "PER"),
    ("Luca De Santis", "PER"),
    ("Roma", "LOC"),
    ("Milano", "LOC"),
    ("Banca Etica", "ORG"),
]

MODO = os.environ.get("MIRVESSA_FINTO_MODO", "")
ATTESA = float(os.environ.get("MIRVESSA_FINTO_ATTESA", "5"))
REGISTRO = os.environ.get("MIRVESSA_FINTO_LOG")


def registra(riga):
    if REGISTRO:
        with open(REGISTRO, "a", encoding="utf-8") as registro:
            registro.write("%s %d\n" % (riga, os.getpid()))


def entita_di(testo):
    byte = testo.encode("utf-8")
    trovate = []
    for nome, etichetta in NOMI:
        cercato = nome.encode("utf-8")
        inizio = byte.find(cercato)
        while inizio >= 0:
            trovate.append({"text": nome, "label": etichetta, "start": inizio, "end": inizio + len(cercato)})
            inizio = byte.find(cercato, inizio + len(cercato))
    trovate.sort(key=lambda e: e["start"])
    return trovate


def entita_sbagliate(testo):
    """Four entities whose offsets do not fit the text, beside the good ones."""
    byte = testo.encode("utf-8")
    dentro_e = byte.find("è".encode("utf-8")) + 1
    return [
        {"text": "Roma", "label": "LOC", "start": -1, "end": 3},
        {"text": "Roma", "label": "LOC", "start": len(byte) - 2, "end": len(byte) + 2},
        {"text": "Roma", "label": "LOC", "start": 0, "end": dentro_e},
        {"text": "Milano", "label": "LOC", "start": 0, "end": 4},
    ] + entita_di(testo)


def scrivi(oggetto):
    sys.stdout.write(oggetto if isinstance(oggetto, str) else json.dumps(oggetto, ensure_ascii=False))
    sys.stdout.write("\n")
    sys.stdout.flush()


def servizio():
    if MODO == "non_pronto":
        scrivi({"pronto": False, "error": "modello mancante"})
        return
    if MODO == "mai_pronto":
        time.sleep(ATTESA)
        return
    if MODO == "errore_avvio":
        sys.exit(3)
    if MODO == "righe_extra":
        # A stray line right after the readiness line, in the same write (one system call even
        # with PYTHONUNBUFFERED set).
        sys.stdout.flush()
        os.write(sys.stdout.fileno(), b'{"pronto": true}\n{"entita": []}\n')
    else:
        scrivi({"pronto": True})
    if MODO == "non_legge":
        time.sleep(ATTESA)
        return
    richieste = 0
    for riga in sys.stdin:
        testo = json.loads(riga)["testo"]
        richieste += 1
        registra("richiesta")
        if MODO == "lento" or (MODO == "lento_dal_secondo" and richieste > 1):
            time.sleep(ATTESA)
        if MODO == "errore":
            scrivi({"error": "e"})
        elif MODO == "entrambi":
            scrivi({"entita": [], "error": "e"})
        elif MODO == "nessuno":
            scrivi({})
        elif MODO == "chiavi_ripetute":
            scrivi('{"entita":[],"entita":[]}')
        elif MODO == "offset_errati":
            scrivi({"entita": entita_sbagliate(testo)})
        else:
            scrivi({"entita": entita_di(testo)})
        if MODO == "esce_dopo_uno":
            return


def una_volta():
    testo = sys.stdin.buffer.read().decode("utf-8")
    registra("richiesta")
    if MODO == "vuoto":
        return
    if MODO == "numero":
        sys.stdout.write("42")
    elif MODO == "errore":
        scrivi({"error": "boom"})
    elif MODO == "ciao":
        sys.stdout.write("ciao")
    elif MODO == "lento":
        time.sleep(ATTESA)
    else:
        scrivi(entita_di(testo))


def main():
    registra("avvio")
    if MODO == "non_legge" and "--servizio" not in sys.argv:
        time.sleep(ATTESA)
        return
    if "--servizio" in sys.argv[2:]:
        servizio()
    else:
        una_volta()


if __name__ == "__main__":
    main()
