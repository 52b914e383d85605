#!/usr/bin/env python3
"""Stands in for mirvessa-invoke in a differential run: runs the real tool (DIFF_REALE) with the
same arguments and standard input, hands its output and exit status back, and appends to the log
(DIFF_LOG) one JSON line with the call, the answer and every file under the run's folder (the
parent of MIRVESSA_DATA_DIR) as it is afterwards: settings files decrypted with the run's local
key, the rest as text, or as the digest of their bytes when they are not text."""

import base64
import fcntl
import hashlib
import io
import json
import os
import subprocess
import sys
import zipfile

from cryptography.hazmat.primitives.ciphers.aead import AESGCM


def decifra(chiave, contenuto):
    try:
        nonce, cifrato = contenuto.decode("ascii").split(".")
        return AESGCM(chiave).decrypt(base64.b64decode(nonce), base64.b64decode(cifrato), None).decode("utf-8")
    except Exception as errore:  # a damaged file is a finding of the run, not a fault of this script
        return "(non decifrabile: %s)" % type(errore).__name__


def fotografia(radice, dati):
    chiave = None
    try:
        with open(os.path.join(dati, "local.key"), "rb") as f:
            chiave = base64.b64decode(f.read().strip())
    except OSError:
        pass
    file = {}
    for cartella, sottocartelle, nomi in os.walk(radice):
        sottocartelle.sort()
        for nome in sorted(nomi):
            percorso = os.path.join(cartella, nome)
            relativo = os.path.relpath(percorso, radice)
            try:
                with open(percorso, "rb") as f:
                    contenuto = f.read()
            except OSError as errore:
                file[relativo] = "(illeggibile: %s)" % errore.strerror
                continue
            if nome.endswith(".db") or nome.endswith(".db-wal") or nome.endswith(".db-shm") or nome == "local.key":
                file[relativo] = "(presente)"
            elif nome.endswith(".enc") and chiave is not None:
                file[relativo] = "dec:" + decifra(chiave, contenuto)
            else:
                file[relativo] = come_testo(contenuto)
    return file


def come_testo(contenuto):
    """Text as it is; a ZIP package (DOCX) member by member, without the archive's own times; a
    PDF as its bytes read as Latin-1; anything else as the digest of its bytes."""
    try:
        return "txt:" + contenuto.decode("utf-8")
    except UnicodeDecodeError:
        pass
    if contenuto.startswith(b"PK\x03\x04"):
        try:
            with zipfile.ZipFile(io.BytesIO(contenuto)) as archivio:
                return "zip:" + json.dumps({voce.filename: come_testo(archivio.read(voce))
                                            for voce in archivio.infolist()}, ensure_ascii=False)
        except zipfile.BadZipFile:
            pass
    if contenuto.startswith(b"%PDF"):
        return "pdf:" + contenuto.decode("latin-1")
    return "bin:" + hashlib.sha256(contenuto).hexdigest()


def main():
    ingresso = sys.stdin.buffer.read() if "-" in sys.argv[2:3] else None
    esito = subprocess.run([os.environ["DIFF_REALE"]] + sys.argv[1:], input=ingresso,
                           stdin=None if ingresso is not None else subprocess.DEVNULL, capture_output=True)
    dati = os.environ.get("MIRVESSA_DATA_DIR")
    voce = {"argomenti": sys.argv[1:], "uscita": esito.stdout.decode("utf-8", "replace"), "stato": esito.returncode}
    if dati:
        voce["file"] = fotografia(os.path.dirname(os.path.abspath(dati)), dati)
    with open(os.environ["DIFF_LOG"], "a", encoding="utf-8") as log:
        fcntl.flock(log, fcntl.LOCK_EX)
        log.write(json.dumps(voce, ensure_ascii=False, sort_keys=True) + "\n")
    sys.stdout.buffer.write(esito.stdout)
    sys.stderr.buffer.write(esito.stderr)
    sys.exit(esito.returncode)


if __name__ == "__main__":
    main()
