#!/usr/bin/env python3
"""CPU time of mirvessa-invoke commands of several builds on the same inputs, run in turn on one
pinned core, with the time of the same process doing nearly nothing subtracted.

  misura_comandi.py detect   --invoke NOME=PERCORSO [...] [--risorse NOME=CARTELLA] TESTO.txt...
  misura_comandi.py protect  --invoke NOME=PERCORSO [...] TESTO.txt...
  misura_comandi.py leak     --invoke NOME=PERCORSO [...] TESTO.txt...
  misura_comandi.py pdf      --invoke NOME=PERCORSO [...] FILE.pdf...
  options: [--giri N] [--cpu K]

CPU time is user + system time of the whole process (from wait4, so a name recogniser the program
started and waited for counts too). Each round runs every build once on the input and once on the
baseline, one after the other: for detect and protect the baseline is the same command on an empty
text, for pdf a load of a one-line text file; the command's time is the process's time less the
baseline's, taken as medians over the rounds. For pdf, `pdftotext FILE /dev/null` runs in the same
rounds and the ratio of each build's command time to pdftotext's whole process is printed.
detect, protect and leak print the command's time per byte of text, and leak (scan_leak of the text)
also the peak resident memory of the process as a multiple of the text. protect protects the
findings the first build's detect_entities gives (the recogniser of --risorse of that build, when
given).
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile


def esegui(comando, cpu, ingresso, ambiente):
    with open(ingresso or os.devnull, "rb") as f:
        p = subprocess.Popen(["taskset", "-c", str(cpu)] + comando, stdin=f, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, env=ambiente)
        _, stato, uso = os.wait4(p.pid, 0)
    if os.waitstatus_to_exitcode(stato) not in (0, 1):
        sys.exit("comando fallito: " + " ".join(comando))
    esegui.picco = uso.ru_maxrss * 1024
    return uso.ru_utime + uso.ru_stime


def scrivi_json(percorso, valore):
    with open(percorso, "w", encoding="utf-8") as f:
        json.dump(valore, f, ensure_ascii=False)


def main():
    a = argparse.ArgumentParser()
    a.add_argument("modo", choices=["detect", "protect", "pdf", "leak"])
    a.add_argument("--invoke", action="append", required=True, help="NOME=PERCORSO")
    a.add_argument("--risorse", action="append", default=[], help="NOME=CARTELLA")
    a.add_argument("--giri", type=int, default=7)
    a.add_argument("--cpu", type=int, default=1)
    a.add_argument("ingressi", nargs="+")
    o = a.parse_args()
    build = [s.split("=", 1) for s in o.invoke]
    risorse = dict(s.split("=", 1) for s in o.risorse)
    lavoro = tempfile.mkdtemp(prefix="misura-comandi-")
    ambiente = dict(os.environ, XDG_DATA_HOME=os.path.join(lavoro, "xdg"), MIRVESSA_CHIAVE_SOLO_FILE="1",
                    MIRVESSA_DATA_DIR=os.path.join(lavoro, "dati"))
    for variabile in ("MIRVESSA_NER_PYTHON", "MIRVESSA_NER_SCRIPT", "MIRVESSA_DEV_NER_MODEL"):
        ambiente.pop(variabile, None)

    def comando(nome, percorso, argomenti_file):
        opzioni = ["--risorse", risorse[nome]] if nome in risorse else []
        nomi = {"detect": "detect_entities", "protect": "protect_text", "pdf": "load_document", "leak": "scan_leak"}
        return [percorso, nomi[o.modo], "-"] + opzioni, argomenti_file

    base_vuota = os.path.join(lavoro, "base.json")
    if o.modo == "pdf":
        testo_minimo = os.path.join(lavoro, "riga.txt")
        with open(testo_minimo, "w") as f:
            f.write("una riga\n")
        scrivi_json(base_vuota, {"path": testo_minimo})
    elif o.modo == "detect":
        scrivi_json(base_vuota, {"text": ""})
    elif o.modo == "leak":
        scrivi_json(base_vuota, {"protectedText": ""})
    else:
        scrivi_json(base_vuota, {"text": "", "entities": [], "mode": "pseudonymize"})

    for ingresso in o.ingressi:
        argomenti = os.path.join(lavoro, "argomenti.json")
        byte = os.path.getsize(ingresso)
        if o.modo == "pdf":
            scrivi_json(argomenti, {"path": os.path.abspath(ingresso)})
        else:
            with open(ingresso, encoding="utf-8") as f:
                testo = f.read()
            if o.modo == "detect":
                scrivi_json(argomenti, {"text": testo})
            elif o.modo == "leak":
                scrivi_json(argomenti, {"protectedText": testo})
            else:
                nome, percorso = build[0]
                scrivi_json(argomenti, {"text": testo})
                trovate = os.path.join(lavoro, "trovate.json")
                opzioni = ["--risorse", risorse[nome]] if nome in risorse else []
                with open(argomenti, "rb") as f, open(trovate, "wb") as uscita:
                    subprocess.run([percorso, "detect_entities", "-"] + opzioni, stdin=f, stdout=uscita,
                                   stderr=subprocess.DEVNULL, env=ambiente, check=True)
                with open(trovate, encoding="utf-8") as f:
                    entita = json.load(f)["entities"]
                scrivi_json(argomenti, {"text": testo, "entities": entita, "mode": "pseudonymize"})
        tempi = {nome: [] for nome, _ in build}
        basi = {nome: [] for nome, _ in build}
        picchi = {nome: 0 for nome, _ in build}
        pdftotext = []
        for _ in range(o.giri):
            if o.modo == "pdf":
                pdftotext.append(esegui(["pdftotext", ingresso, os.devnull], o.cpu, None, ambiente))
            for nome, percorso in build:
                argv, _ = comando(nome, percorso, argomenti)
                tempi[nome].append(esegui(argv, o.cpu, argomenti, ambiente))
                picchi[nome] = max(picchi[nome], esegui.picco)
                basi[nome].append(esegui(argv, o.cpu, base_vuota, ambiente))
        print(f"{os.path.basename(ingresso)} ({byte} byte)")
        riferimento = statistics.median(pdftotext) if pdftotext else None
        if riferimento is not None:
            print(f"  pdftotext  mediana {riferimento * 1000:8.1f} ms  migliore {min(pdftotext) * 1000:8.1f} ms")
        for nome, _ in build:
            processo = statistics.median(tempi[nome])
            base = statistics.median(basi[nome])
            netto = processo - base
            riga = (f"  {nome:10} processo {processo * 1000:8.1f} ms  base {base * 1000:7.1f} ms  "
                    f"comando {netto * 1000:8.1f} ms")
            if o.modo != "pdf":
                riga += f"  {netto / byte * 1e9:8.1f} ns/byte"
            if o.modo == "leak":
                riga += f"  picco {picchi[nome] / 1e6:8.1f} MB ({picchi[nome] / byte:5.1f}x)"
            elif riferimento is not None:
                riga += f"  comando/pdftotext {netto / riferimento:5.2f}  processo/pdftotext {processo / riferimento:5.2f}"
            print(riga)
        sys.stdout.flush()


if __name__ == "__main__":
    main()
