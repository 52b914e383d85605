#!/usr/bin/env python3
"""Differential run of the commands: two revisions, every command of the project's two case
tables, byte-for-byte equal answers and files written.

  confronta_comandi.py --vecchio DIR --nuovo DIR [--lavoro DIR] [--solo NOME]

DIR is a source tree with a Release build in `build-rel` (tools/mirvessa-invoke built).

1. The cases of the command tests (apps/desktop/tests/*_test.cpp): every command name of the
   table met with literal arguments, in a case table or a call, run once through each tree's
   mirvessa-invoke in a fresh data folder and once without any, answers and exit status compared.
2. The scripts of tools/tests, each run as its test runs it (the command line ctest has for it),
   once with each tree's mirvessa-invoke behind registra_invoke.py: every call, its answer and
   every file of the run's folder afterwards (settings files decrypted, audit lines, exports,
   attestations) compared. The script that injects faults with strace runs the tool itself, and
   only its own checks and exit status are compared.

What differs from run to run whatever the code (identifiers, times, nonces, ciphertexts, hash
chains, signatures) is renamed in each record in order of first appearance, in both runs alike;
a control run of the old tree against itself shows that nothing else varies.
"""

import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

QUI = os.path.dirname(os.path.abspath(__file__))

VOLATILI = [
    ("installazione", re.compile(r"\b[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}\b(?!-)")),
    ("ora", re.compile(r"\b\d{1,2} [a-z]+ \d{4}, ore \d{1,2}:\d{2}")),
    ("pdf", re.compile(r"\(D:\d{14}(?:Z|[+-]\d{2}'\d{2}'?)?\)")),
    ("uuid", re.compile(r"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")),
    ("tempo", re.compile(r"\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(?:\.\d+)?(?:Z|[+-]\d{2}:\d{2})")),
    ("cifrato", re.compile(r"[A-Za-z0-9+/]{16}\.[A-Za-z0-9+/=]{16,}")),
    ("esadecimale", re.compile(r"\b[0-9a-f]{16,}\b")),
    ("base64", re.compile(r"[A-Za-z0-9+/]{40,}={0,2}")),
    ("istante", re.compile(r"\b1[6-9]\d{8}(?:\d{3})?\b")),
    ("cartella", re.compile(r"/tmp/[A-Za-z0-9._-]+")),
    ("temporanea", re.compile(r"\btmp\.[A-Za-z0-9]{10}\b")),
    ("porta", re.compile(r"(?<=127\.0\.0\.1:)\d{4,5}\b|(?<=\"porta\": \"txt:)\d{4,5}\b")),
    ("portachiavi", re.compile(r"keyring-[A-Za-z0-9]{6}")),
    ("sessione", re.compile(r"\bsess_[A-Za-z0-9_-]+")),
    ("data", re.compile(r"\b\d{1,2}/\d{1,2}/\d{4}(?: \d{1,2}:\d{2}(?::\d{2})?)?")),
]


def normalizza(testo):
    for nome, espressione in VOLATILI:
        visti = {}

        def sostituisci(trovato):
            return "<%s%d>" % (nome, visti.setdefault(trovato.group(0), len(visti)))

        testo = espressione.sub(sostituisci, testo)
    return testo


# --- 1. the case tables --------------------------------------------------------------------

LETTERALE = re.compile(r'R"([^(]*)\((.*?)\)\1"|"((?:[^"\\]|\\.)*)"', re.S)


SEMPLICI = {"n": b"\n", "t": b"\t", "r": b"\r", "0": b"\0", "\\": b"\\", '"': b'"', "'": b"'", "a": b"\a",
            "b": b"\b", "f": b"\f", "v": b"\v", "?": b"?"}


def letterale(trovato):
    """The bytes of a C++ string literal, as text (bytes that are not UTF-8 kept as surrogates)."""
    if trovato.group(2) is not None:
        return trovato.group(2)
    corpo = trovato.group(3)
    uscita = bytearray()
    i = 0
    while i < len(corpo):
        c = corpo[i]
        if c != "\\":
            uscita += c.encode("utf-8")
            i += 1
            continue
        e = corpo[i + 1]
        if e == "x":
            j = i + 2
            while j < len(corpo) and corpo[j] in "0123456789abcdefABCDEF":
                j += 1
            uscita.append(int(corpo[i + 2:j], 16) & 0xFF)
            i = j
        elif e in "uU":
            n = 4 if e == "u" else 8
            uscita += chr(int(corpo[i + 2:i + 2 + n], 16)).encode("utf-8")
            i += 2 + n
        elif e in "01234567" and e != "0" or (e == "0" and i + 2 < len(corpo) and corpo[i + 2] in "01234567"):
            j = i + 1
            while j < len(corpo) and j < i + 4 and corpo[j] in "01234567":
                j += 1
            uscita.append(int(corpo[i + 1:j], 8))
            i = j
        else:
            uscita += SEMPLICI.get(e, e.encode("utf-8"))
            i += 2
    return bytes(uscita).decode("utf-8", "surrogateescape")


def gruppi_di_letterali(testo):
    """The string literals of `testo`, adjacent ones joined, with the position after each group."""
    gruppi = []
    pos = 0
    while True:
        trovato = LETTERALE.search(testo, pos)
        if not trovato:
            return gruppi
        valore = letterale(trovato)
        inizio = trovato.start()
        fine = trovato.end()
        while True:
            seguito = re.compile(r"\s*").match(testo, fine).end()
            altro = LETTERALE.match(testo, seguito)
            if not altro:
                break
            valore += letterale(altro)
            fine = altro.end()
        gruppi.append((inizio, fine, valore))
        pos = fine


def nomi_dei_comandi(albero):
    with open(os.path.join(albero, "apps/desktop/src/comandi.cpp"), encoding="utf-8") as f:
        return set(re.findall(r'^\s*\{"([a-z_]+)", E::', f.read(), re.M))


def casi_delle_tabelle(albero):
    comandi = nomi_dei_comandi(albero)
    casi = []
    cartella = os.path.join(albero, "apps/desktop/tests")
    for nome in sorted(os.listdir(cartella)):
        if not nome.endswith("_test.cpp"):
            continue
        with open(os.path.join(cartella, nome), encoding="utf-8") as f:
            testo = f.read()
        gruppi = gruppi_di_letterali(testo)
        for i, (_, fine, valore) in enumerate(gruppi):
            if valore not in comandi:
                continue
            # The arguments: the literals that follow the name, up to the next command name, that
            # parse as a JSON object or array.
            for _, _, seguente in gruppi[i + 1:i + 4]:
                if seguente in comandi:
                    break
                try:
                    json.loads(seguente)
                except ValueError:
                    continue
                if seguente.lstrip()[:1] in ("{", "["):
                    casi.append((valore, seguente))
        # Names outside the table, as the tests call them.
    casi.append(("Load_document", "{}"))
    casi.append(("", "{}"))
    visti = set()
    unici = []
    for caso in casi:
        if caso not in visti:
            visti.add(caso)
            unici.append(caso)
    return unici


def esegui_casi(albero, casi, lavoro, etichetta):
    invoke = os.path.join(albero, "build-rel/tools/mirvessa-invoke")
    risultati = []
    for indice, (comando, argomenti) in enumerate(casi):
        for con_dati in (True, False):
            # Without a data folder and without HOME the storage is unavailable, as in the dispatcher tests.
            ambiente = {k: v for k, v in os.environ.items() if not k.startswith("MIRVESSA_") and k != "HOME"}
            cartella = tempfile.mkdtemp(prefix="caso-%s-" % etichetta, dir=lavoro)
            if con_dati:
                ambiente["HOME"] = os.path.join(cartella, "casa")
            ambiente["XDG_DATA_HOME"] = os.path.join(cartella, "xdg")
            if con_dati:
                ambiente["MIRVESSA_DATA_DIR"] = os.path.join(cartella, "dati")
                ambiente["MIRVESSA_CHIAVE_SOLO_FILE"] = "1"
            ambiente["MIRVESSA_NER_PYTHON"] = os.path.join(cartella, "nessun-interprete")
            try:
                esito = subprocess.run([invoke, comando, argomenti], env=ambiente, capture_output=True, timeout=60,
                                       cwd=cartella)
                risposta = "%d %s" % (esito.returncode, esito.stdout.decode("utf-8", "replace"))
            except subprocess.TimeoutExpired:
                risposta = "scaduto"
            risultati.append(normalizza(risposta.replace(cartella, "<caso>")))
            subprocess.run(["rm", "-rf", cartella])
    return risultati


# --- 2. the scripts ------------------------------------------------------------------------

def comandi_degli_script(albero):
    elenco = subprocess.run(["ctest", "--test-dir", os.path.join(albero, "build-rel"), "-N", "-V", "-L", "tools"],
                            capture_output=True, text=True).stdout
    script = []
    for riga in elenco.splitlines():
        trovato = re.match(r"\d+: Test command: (.*)$", riga)
        if trovato and "mirvessa-invoke" in trovato.group(1):
            parti = shlex.split(trovato.group(1))
            nome = next(os.path.basename(p) for p in parti if p.endswith(".sh"))
            script.append((nome, parti))
    return script


# Scripts that run the tool under strace's fault injection: the faults are counted in the traced
# process's own calls, so the tool runs as it is, and only the script's own checks and exit status
# are compared.
SENZA_REGISTRO = ("guasti_invoke_test.sh",)


def esegui_script(parti, albero_script, albero, log, lavoro):
    invoke = os.path.join(albero, "build-rel/tools/mirvessa-invoke")
    registrato = not any(os.path.basename(parte) in SENZA_REGISTRO for parte in parti)
    comando = []
    for parte in parti:
        if parte.endswith("/mirvessa-invoke"):
            comando.append(os.path.join(QUI, "registra_invoke.py") if registrato else invoke)
        else:
            comando.append(parte)
    ambiente = dict(os.environ, DIFF_REALE=invoke, DIFF_LOG=log, TMPDIR=lavoro)
    if os.path.exists(log):
        os.unlink(log)
    esito = subprocess.run(comando, env=ambiente, capture_output=True, timeout=900)
    voci = []
    if os.path.exists(log):
        with open(log, encoding="utf-8") as f:
            voci = [normalizza(riga.rstrip("\n")) for riga in f]
    resoconto = normalizza(esito.stdout.decode("utf-8", "replace") + esito.stderr.decode("utf-8", "replace"))
    return esito.returncode, voci, resoconto


def senza_file(voce):
    """A normalised record without its files, its renamed values numbered again from the start."""
    registrata = json.loads(voce)
    registrata.pop("file", None)
    if registrata["argomenti"][:1] == ["list_vocabulary"] and registrata["stato"] == 0:
        # The entries added side by side stand in the order their writers took the lock.
        elenco = json.loads(registrata["uscita"])
        elenco["voci"].sort(key=lambda voce: voce["termine"])
        # Entries written within the same second share their time or not, as the scheduler had it.
        registrata["uscita"] = re.sub(r"<tempo\d+>", "<tempo>",
                                      json.dumps(elenco, ensure_ascii=False, separators=(",", ":")))
    testo = json.dumps(registrata, ensure_ascii=False, sort_keys=True)
    visti = {}

    def rinumera(trovato):
        categoria = trovato.group(1)
        numeri = visti.setdefault(categoria, {})
        return "<%s%d>" % (categoria, numeri.setdefault(trovato.group(0), len(numeri)))

    return re.sub(r"<([a-z]+)\d+>", rinumera, testo)


def main():
    argomenti = argparse.ArgumentParser()
    argomenti.add_argument("--vecchio", required=True)
    argomenti.add_argument("--nuovo", required=True)
    argomenti.add_argument("--lavoro")
    argomenti.add_argument("--solo", help="only the script whose name holds this text, or 'casi'")
    a = argomenti.parse_args()
    lavoro = a.lavoro or tempfile.mkdtemp(prefix="comandi-")
    os.makedirs(lavoro, exist_ok=True)
    differenze = 0

    if not a.solo or a.solo == "casi":
        casi = casi_delle_tabelle(a.nuovo)
        vecchi = esegui_casi(a.vecchio, casi, lavoro, "v")
        nuovi = esegui_casi(a.nuovo, casi, lavoro, "n")
        for i, (vecchio, nuovo) in enumerate(zip(vecchi, nuovi)):
            if vecchio != nuovo:
                differenze += 1
                print("--- caso %s %s\nvecchio: %s\nnuovo:   %s" % (casi[i // 2][0], casi[i // 2][1][:300],
                                                                vecchio[:600], nuovo[:600]))
        print("casi delle tabelle: %d comandi, %d esecuzioni, %d differenze" % (len(casi), len(vecchi),
                                                                               sum(v != n for v, n in zip(vecchi, nuovi))))

    if a.solo != "casi":
        chiamate = 0
        for nome, parti in comandi_degli_script(a.nuovo):
            if a.solo and a.solo not in nome:
                continue
            stato_v, voci_v, resoconto_v = esegui_script(parti, a.nuovo, a.vecchio,
                                                         os.path.join(lavoro, nome + ".vecchio.log"), lavoro)
            stato_n, voci_n, resoconto_n = esegui_script(parti, a.nuovo, a.nuovo,
                                                         os.path.join(lavoro, nome + ".nuovo.log"), lavoro)
            if "concorrenza" in nome:
                # Parallel calls: their order, and the files as each one left them, are the
                # scheduler's; the calls and answers are compared as a set (the script checks the end state).
                voci_v = sorted(senza_file(v) for v in voci_v)
                voci_n = sorted(senza_file(v) for v in voci_n)
            diverse = [i for i in range(max(len(voci_v), len(voci_n)))
                       if i >= len(voci_v) or i >= len(voci_n) or voci_v[i] != voci_n[i]]
            if stato_v != stato_n or resoconto_v != resoconto_n:
                diverse.append(-1)
            chiamate += len(voci_v)
            differenze += len(diverse)
            print("%s: %d chiamate, stato %d/%d, %d differenze" % (nome, len(voci_v), stato_v, stato_n, len(diverse)))
            for i in diverse[:3]:
                if i < 0:
                    print("  resoconto vecchio: %s\n  resoconto nuovo:   %s" % (resoconto_v[-800:], resoconto_n[-800:]))
                else:
                    vecchia = voci_v[i] if i < len(voci_v) else ""
                    nuova = voci_n[i] if i < len(voci_n) else ""
                    k = next((k for k in range(min(len(vecchia), len(nuova))) if vecchia[k] != nuova[k]),
                             min(len(vecchia), len(nuova)))
                    print("  --- chiamata %d, dal carattere %d\n  vecchio: %s\n  nuovo:   %s" % (
                        i, k, vecchia[max(0, k - 200):k + 300], nuova[max(0, k - 200):k + 300]))
        print("script: %d chiamate registrate" % chiamate)
    print("differenze: %d" % differenze)
    sys.exit(1 if differenze else 0)


if __name__ == "__main__":
    main()
