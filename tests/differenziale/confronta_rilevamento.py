#!/usr/bin/env python3
"""Differential run of the detection and protection commands: two builds of mirvessa-invoke, the
same texts, byte-for-byte equal answers.

  confronta_rilevamento.py --vecchio INVOKE --nuovo INVOKE [--risorse-vecchio DIR --risorse-nuovo DIR]
                           [--generati N] [--seme S] [TESTO.txt ...]

For every text (the files named, and N generated ones rich in person names, each made of many of
the cases of confronta_propagazione.py), detect_entities runs in both builds without the name
recogniser and, when the resource directories are given, with it; the JSON answers must be equal.
Then protect_text protects the findings of the old build (with the recogniser when there is one)
in both builds: the protected texts must be equal, and so must the mappings, decrypted with the
local key of the data directory both builds share (the encrypted forms differ by their fresh
nonces).
"""

import argparse
import base64
import json
import os
import random
import subprocess
import sys
import tempfile

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

QUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, QUI)
from confronta_propagazione import testo_e_nomi  # noqa: E402


def esegui(invoke, comando, argomenti, ambiente, risorse=None):
    opzioni = ["--risorse", risorse] if risorse else []
    p = subprocess.run([invoke, comando, "-"] + opzioni, input=json.dumps(argomenti).encode(),
                       capture_output=True, env=ambiente)
    return p.returncode, p.stdout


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
    a.add_argument("testi", nargs="*")
    o = a.parse_args()
    lavoro = tempfile.mkdtemp(prefix="differenziale-rilevamento-")
    ambiente = dict(os.environ, XDG_DATA_HOME=os.path.join(lavoro, "xdg"), MIRVESSA_CHIAVE_SOLO_FILE="1",
                    MIRVESSA_DATA_DIR=os.path.join(lavoro, "dati"))
    for variabile in ("MIRVESSA_NER_PYTHON", "MIRVESSA_NER_SCRIPT", "MIRVESSA_DEV_NER_MODEL"):
        ambiente.pop(variabile, None)

    testi = []
    for percorso in o.testi:
        with open(percorso, encoding="utf-8") as f:
            testi.append((os.path.basename(percorso), f.read()))
    r = random.Random(o.seme)
    for i in range(o.generati):
        testi.append(("generato%d" % i, "\n\n".join(testo_e_nomi(r)[0] for _ in range(r.randrange(10, 30)))))

    modi = [("senza riconoscitore", None, None)]
    if o.risorse_vecchio and o.risorse_nuovo:
        modi.append(("con riconoscitore", o.risorse_vecchio, o.risorse_nuovo))
    confronti = {"rilevamento": 0, "protezione": 0}
    diversi = []
    trovate = propagate = voci = 0
    for nome, testo in testi:
        entita_per_proteggere = None
        for modo, risorse_vecchio, risorse_nuovo in modi:
            vecchio = esegui(o.vecchio, "detect_entities", {"text": testo}, ambiente, risorse_vecchio)
            nuovo = esegui(o.nuovo, "detect_entities", {"text": testo}, ambiente, risorse_nuovo)
            confronti["rilevamento"] += 1
            if vecchio != nuovo:
                diversi.append((nome, modo, vecchio, nuovo))
                continue
            if vecchio[0] == 0:
                entita = json.loads(vecchio[1])["entities"]
                trovate += len(entita)
                propagate += sum(1 for e in entita if e["id"].startswith("propagato_"))
                entita_per_proteggere = entita
        if entita_per_proteggere is None:
            continue
        argomenti = {"text": testo, "entities": entita_per_proteggere, "mode": "pseudonymize"}
        vecchio = esegui(o.vecchio, "protect_text", argomenti, ambiente)
        nuovo = esegui(o.nuovo, "protect_text", argomenti, ambiente)
        confronti["protezione"] += 1
        if vecchio[0] != nuovo[0] or vecchio[0] != 0:
            if vecchio != nuovo:
                diversi.append((nome, "protezione", vecchio, nuovo))
            continue
        with open(os.path.join(lavoro, "dati", "local.key"), "rb") as f:
            chiave = base64.b64decode(f.read().strip())
        risposta_vecchia = json.loads(vecchio[1])
        risposta_nuova = json.loads(nuovo[1])
        chiari = [mapping_in_chiaro(x["mapping_cifrato"], chiave) for x in (risposta_vecchia, risposta_nuova)]
        voci += len(json.loads(chiari[0])["mappings"])
        if risposta_vecchia["protected_text"] != risposta_nuova["protected_text"] or chiari[0] != chiari[1]:
            diversi.append((nome, "protezione", vecchio, nuovo))
    print(f"testi: {len(testi)}, rilevamenti confrontati: {confronti['rilevamento']}, trovate: {trovate}, "
          f"propagate: {propagate}, protezioni confrontate: {confronti['protezione']}, voci di mapping: {voci}, "
          f"diversi: {len(diversi)}")
    for nome, modo, vecchio, nuovo in diversi[:3]:
        print(f"--- {nome} ({modo})\nvecchio: {vecchio[0]} {vecchio[1][:1500]!r}\nnuovo: {nuovo[0]} {nuovo[1][:1500]!r}")
    sys.exit(1 if diversi else 0)


if __name__ == "__main__":
    main()
