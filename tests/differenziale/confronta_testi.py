#!/usr/bin/env python3
"""Differential run of the rule engine, the detection command and the leak scan on text files: two
source trees, the same files, byte-for-byte equal answers.

  confronta_testi.py --vecchio DIR --nuovo DIR [--solo scan,detect,leak] [--processi N] TESTO...

DIR is a source tree with a Release build in `build-rel` (tools/mirvessa-scan and
tools/mirvessa-invoke built). Each file (UTF-8 text; a directory stands for the files in it) is
given to `mirvessa-scan`, to `detect_entities` (without the name recogniser) and to `scan_leak`
of both trees, each command of each tree in a fresh data folder; exit status, standard output and
standard error must be equal. A file that is not UTF-8 is skipped and counted.
"""

import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile

COMANDI = {"scan": None, "detect": ("detect_entities", "text"), "leak": ("scan_leak", "protectedText")}


def esegui(albero, comando, percorso, testo, lavoro):
    costruzione = os.path.join(albero, "build-rel", "tools")
    if comando == "scan":
        p = subprocess.run([os.path.join(costruzione, "mirvessa-scan"), percorso], capture_output=True)
        return p.returncode, p.stdout, p.stderr
    nome, chiave = COMANDI[comando]
    cartella = tempfile.mkdtemp(dir=lavoro)
    try:
        ambiente = dict(os.environ, XDG_DATA_HOME=os.path.join(cartella, "xdg"), MIRVESSA_CHIAVE_SOLO_FILE="1",
                        MIRVESSA_DATA_DIR=os.path.join(cartella, "dati"))
        for variabile in ("MIRVESSA_NER_PYTHON", "MIRVESSA_NER_SCRIPT", "MIRVESSA_DEV_NER_MODEL"):
            ambiente.pop(variabile, None)
        richiesta = json.dumps({chiave: testo}, ensure_ascii=False).encode()
        p = subprocess.run([os.path.join(costruzione, "mirvessa-invoke"), nome, "-"], input=richiesta,
                           capture_output=True, env=ambiente)
        return p.returncode, p.stdout, p.stderr
    finally:
        shutil.rmtree(cartella, ignore_errors=True)


def confronta(vecchio, nuovo, comando, percorso, lavoro):
    with open(percorso, "rb") as f:
        dati = f.read()
    try:
        testo = dati.decode("utf-8")
    except UnicodeDecodeError:
        return None
    return esegui(vecchio, comando, percorso, testo, lavoro) == esegui(nuovo, comando, percorso, testo, lavoro)


def main():
    a = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    a.add_argument("--vecchio", required=True)
    a.add_argument("--nuovo", required=True)
    a.add_argument("--solo", default="scan,detect,leak")
    a.add_argument("--processi", type=int, default=3)
    a.add_argument("testi", nargs="+")
    o = a.parse_args()
    file = []
    for voce in o.testi:
        if os.path.isdir(voce):
            file += sorted(os.path.join(voce, nome) for nome in os.listdir(voce)
                           if os.path.isfile(os.path.join(voce, nome)))
        else:
            file.append(voce)
    comandi = o.solo.split(",")
    lavoro = tempfile.mkdtemp(prefix="differenziale-testi-")
    casi = [(comando, percorso) for percorso in file for comando in comandi]
    diversi = []
    saltati = set()
    with concurrent.futures.ThreadPoolExecutor(o.processi) as esecutore:
        esiti = esecutore.map(lambda caso: confronta(o.vecchio, o.nuovo, caso[0], caso[1], lavoro), casi)
        for (comando, percorso), uguale in zip(casi, esiti):
            if uguale is None:
                saltati.add(percorso)
            elif not uguale:
                diversi.append((comando, percorso))
                print(f"diverso: {comando} {percorso}", flush=True)
    shutil.rmtree(lavoro, ignore_errors=True)
    print(f"file: {len(file) - len(saltati)} (non UTF-8 saltati: {len(saltati)}), "
          f"confronti: {len(casi) - len(saltati) * len(comandi)}, diversi: {len(diversi)}")
    sys.exit(1 if diversi else 0)


if __name__ == "__main__":
    main()
