#!/usr/bin/env python3
"""Whole-process figures of mirvessa-scan builds on the same texts, run in turn on one pinned core.

  misura.py --scanner NOME=PERCORSO [--scanner ...] [--pari] [--pcre2grep MODELLI] [--giri N] [--cpu K] TESTO...

For each text and each round every build runs once (and the Python peer of pari_re.py with
--pari, and `pcre2grep -u -o -f MODELLI TESTO` with --pcre2grep, whose time each build's is
divided by), one after the other; CPU time is user + system time of the whole process (from wait4),
memory its peak resident set. Prints per text and build the best and the median CPU time, MB/s at
the best, the peak memory as a multiple of the input, and whether every build wrote the same bytes
and exit code as the first.
"""

import argparse
import hashlib
import os
import statistics
import subprocess
import sys
import tempfile

QUI = os.path.dirname(os.path.abspath(__file__))


def impronta(percorso):
    # Read in pieces: a child forked from a process that holds a large output would start with its
    # peak memory already that high.
    h = hashlib.sha256()
    with open(percorso, "rb") as f:
        for pezzo in iter(lambda: f.read(1 << 20), b""):
            h.update(pezzo)
    return h.hexdigest()


def esegui(comando, cpu, uscita):
    with open(uscita, "wb") as f:
        p = subprocess.Popen(["taskset", "-c", str(cpu)] + comando, stdout=f, stderr=subprocess.DEVNULL)
        _, stato, uso = os.wait4(p.pid, 0)
    return uso.ru_utime + uso.ru_stime, uso.ru_maxrss * 1024, os.waitstatus_to_exitcode(stato)


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--scanner", action="append", required=True, help="NOME=PERCORSO")
    a.add_argument("--pari", action="store_true")
    a.add_argument("--pcre2grep", help="file of patterns, one a line")
    a.add_argument("--giri", type=int, default=5)
    a.add_argument("--cpu", type=int, default=1)
    a.add_argument("testi", nargs="+")
    o = a.parse_args()
    scanner = [s.split("=", 1) for s in o.scanner]
    lavoro = tempfile.mkdtemp(prefix="misura-")
    uguali_ovunque = True
    for testo in o.testi:
        byte = os.path.getsize(testo)
        tempi = {nome: [] for nome, _ in scanner}
        memoria = {nome: 0 for nome, _ in scanner}
        if o.pari:
            tempi["pari"] = []
        if o.pcre2grep:
            tempi["pcre2grep"] = []
        uscite = {}
        for _ in range(o.giri):
            for nome, percorso in scanner:
                uscita = os.path.join(lavoro, nome + ".out")
                t, m, codice = esegui([percorso, testo], o.cpu, uscita)
                tempi[nome].append(t)
                memoria[nome] = max(memoria[nome], m)
                uscite[nome] = (codice, impronta(uscita))
            if o.pari:
                t, _, _ = esegui([sys.executable, os.path.join(QUI, "pari_re.py"), testo], o.cpu,
                                 os.path.join(lavoro, "pari.out"))
                tempi["pari"].append(t)
            if o.pcre2grep:
                t, _, _ = esegui(["pcre2grep", "-u", "-o", "-f", o.pcre2grep, testo], o.cpu,
                                 os.path.join(lavoro, "pcre2grep.out"))
                tempi["pcre2grep"].append(t)
        primo = scanner[0][0]
        uguali = all(uscite[nome] == uscite[primo] for nome, _ in scanner)
        uguali_ovunque = uguali_ovunque and uguali
        print(f"{os.path.basename(testo)} ({byte} byte): uscite {'uguali' if uguali else 'DIVERSE'}")
        for nome in tempi:
            migliore = min(tempi[nome])
            riga = (f"  {nome:10} migliore {migliore * 1000:8.1f} ms  mediana {statistics.median(tempi[nome]) * 1000:8.1f} ms"
                    f"  {byte / migliore / 1e6:6.2f} MB/s")
            if nome in memoria:
                riga += f"  picco {memoria[nome] / 1e6:7.1f} MB ({memoria[nome] / byte:5.2f}x)"
            if o.pcre2grep and nome in memoria:
                pari = tempi["pcre2grep"]
                riga += (f"  pcre2grep/{nome}: migliore {min(pari) / migliore:4.2f}x"
                         f"  mediana {statistics.median(pari) / statistics.median(tempi[nome]):4.2f}x")
            print(riga)
        sys.stdout.flush()
    sys.exit(0 if uguali_ovunque else 1)


if __name__ == "__main__":
    main()
