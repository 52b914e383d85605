"""What the differential drivers of this folder share: a driver (a C++ source next to this file)
is compiled against the libraries of each source tree's `build-rel`, both drivers read the same
input, and their outputs are compared record by record.
"""

import os
import subprocess
import sys

QUI = os.path.dirname(os.path.abspath(__file__))

# The libraries the document intake links against.
LIBRERIE_DOCUMENTI = ["libqpdf", "poppler-cpp", "libzip", "lept", "exiv2", "gmime-3.0", "libxml-2.0", "libgsf-1"]


def compila(sorgente, albero, uscita, inclusi, archivi, pacchetti=(), librerie=(), definizioni=()):
    """Compiles QUI/sorgente against the tree: `inclusi` are directories of the tree, `archivi` the
    static libraries under its build-rel, `pacchetti` pkg-config names, `librerie` -l options."""
    costruzione = os.path.join(albero, "build-rel")
    comando = ["g++", "-std=c++23", "-O2", "-o", uscita, os.path.join(QUI, sorgente)]
    comando += ["-D" + d for d in definizioni]
    comando += ["-I" + os.path.join(albero, d) for d in inclusi]
    comando += [os.path.join(costruzione, a) for a in archivi]
    if pacchetti:
        comando += subprocess.run(["pkg-config", "--libs"] + list(pacchetti), check=True, capture_output=True,
                                  text=True).stdout.split()
    comando += list(librerie) + ["-lfmt", "-lpcre2-8", "-licui18n", "-licuuc", "-licudata"]
    subprocess.run(comando, check=True)


def confronta(lavoro, vecchio, nuovo, compila_driver, ingresso, separatore):
    """Builds the driver against both trees, runs both on `ingresso` and splits their outputs at
    `separatore`: (old records, new records, indices of the records that differ)."""
    uscite = {}
    processi = []
    for nome, albero in (("vecchio", vecchio), ("nuovo", nuovo)):
        driver = os.path.join(lavoro, "driver-" + nome)
        compila_driver(albero, driver)
        uscite[nome] = os.path.join(lavoro, nome + ".out")
        with open(ingresso, "rb") as dati, open(uscite[nome], "wb") as uscita:
            processi.append(subprocess.Popen([driver], stdin=dati, stdout=uscita, stderr=subprocess.DEVNULL))
    for p in processi:
        if p.wait() != 0:
            sys.exit("un driver è terminato con errore")
    with open(uscite["vecchio"], "rb") as f1, open(uscite["nuovo"], "rb") as f2:
        vecchi = f1.read().split(separatore)
        nuovi = f2.read().split(separatore)
    diversi = [i for i in range(max(len(vecchi), len(nuovi)))
               if i >= len(vecchi) or i >= len(nuovi) or vecchi[i] != nuovi[i]]
    return vecchi, nuovi, diversi


def mostra(diversi, vecchi, nuovi, quanti=5, lunghezza=2000):
    for i in diversi[:quanti]:
        vecchio = vecchi[i][:lunghezza].decode("utf-8", "replace") if i < len(vecchi) else ""
        nuovo = nuovi[i][:lunghezza].decode("utf-8", "replace") if i < len(nuovi) else ""
        print(f"--- {i}\nvecchio:\n{vecchio}\nnuovo:\n{nuovo}")
