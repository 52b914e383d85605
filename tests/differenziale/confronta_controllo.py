#!/usr/bin/env python3
"""Differential run of the final check and of the commands that write what it clears: two builds
of mirvessa-invoke, the same cases, byte-for-byte equal answers, diagnostics and written files.

  confronta_controllo.py --vecchio INVOKE --nuovo INVOKE [--albero-vecchio DIR --albero-nuovo DIR]
                         [--python PY] [--lavoro DIR] [--processi N]

Every case runs in both builds on the same paths: a copy of one prepared data directory (so both
builds hold the same local key, store and vocabulary file), the same output file. A case is
scan_leak, conferma_revisione_argomenti, export_document in each format (and refused ones),
crea_attestazione or ai_invia on one text, under one archive (re-reading policy not stored or
"quando_serve"; a vocabulary; a vocabulary file that does not decrypt) and one name recogniser
(none installed, the stand-in of the detection tests, the stand-in answering an error or
offsets that do not fit the text; exports with the first two). Compared: exit status, standard output, standard error and
the bytes of every file the command wrote (the attestation's data file too).

With the two source trees (each with its `build-rel`), the driver sequenze.cpp is built against
each and runs sequences of commands in one program state, what one run of mirvessa-invoke cannot
show: a text the check admitted (to the approved or the review list) and then exported, confirmed
and exported, sent to the AI (refused when not approved, else stopped at the missing key); an
answer restored and exported without a check. A protection's session id and encrypted mapping,
new in every run, are compared by their shape.

The PDF and DOCX writers (the archive's entries) and the attestation read the wall clock: the
exports, the attestations and the sequences run under faketime with a fixed date (the monotonic
clock left alone, so time-outs still run), which makes their files comparable byte for byte.
"""

import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import comune

QUI = os.path.dirname(os.path.abspath(__file__))
RADICE = os.path.dirname(os.path.dirname(QUI))
FINTO = os.path.join(RADICE, "core", "detection", "tests", "riconoscitore_finto.py")
# Stands for the data directory of the case in a path argument.
DATI = "@DATI@"

DATA_FISSA = "2024-05-06 07:08:09"

CORSA = "A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q7r8S9t0"  # 40 letters and digits

# (name, text): each severity, the review reasons, blocked and not, and texts the writers lay out.
TESTI = [
    ("vuoto", ""),
    ("bianco", " \n\t "),
    ("saluto", "Buongiorno, ci vediamo domani alle dieci."),
    ("segnaposti", "Il contratto di [PERSONA_1] con [AZIENDA_2] è firmato."),
    ("struttura", "# Sintesi\n## Punti\n- primo punto\n* secondo punto\n\u2022 terzo\nUn paragrafo\nsu due righe.\n"
                  "### Tabella\nNome\tRuolo\nAnna\tsocia\n\nFine."),
    ("unicode", "Perché è così – «citazione» con 😀, ß, 中文 e \u00a0spazi\u2003strani."),
    ("lungo", "\n\n".join("Paragrafo %d del verbale, senza dati: si discute il punto %d." % (i, i)
                          for i in range(1, 120))),
    ("indirizzo_ip", "Il server 10.0.0.1 risponde, 10.0.0.256 no."),
    ("cifre", "Pratica 12345678 aperta."),
    ("segnaposto_alterato", "Scritto da [persona_1] e da [PERSONA 2]; [] e [PERSONA_3"),
    ("nome", "Ho parlato con Lucia Ferrari ieri."),
    ("nome_su_etichetta", "Ho parlato con [PERSONA_1] e Giulia Bianchi a Roma."),
    ("codice_fiscale", "Il codice è RSSMRA85T10A562S, grazie."),
    ("codice_non_valido", "Il codice è RSSMRA85T10A562X, grazie."),
    ("token", "password: " + CORSA),
    ("fornitore", "chiave ghp_" + "a" * 36 + " e sk-" + "k" * 30),
    ("email", "Scrivere a mario.rossi@example.com per conferma."),
    ("iban", "IBAN IT60X0542811101000000123456 intestato."),
    ("argomenti", "Il referto della visita cardiologica è pronto."),
    ("argomenti_e_nome", "Il referto di Lucia Ferrari è pronto."),
    ("argomenti_bloccato", "Il referto di RSSMRA85T10A562S è pronto."),
    ("vocabolario", "Il fornitore Acme consegna, ACMÉ anche."),
    ("vocabolario_e_nome", "Ne parla Mario Rossi, come sempre."),
    ("vocabolario_sovrapposto", "Consegna del Lotto 12345678 domani."),
    ("vocabolario_e_segnaposto", "Acme e [AZIENDA_1] hanno firmato."),
]

# The archives: (name, policy or None, vocabulary terms or None, vocabulary file broken).
ARCHIVI = [
    ("sempre", None, None, False),
    ("quando_serve", "quando_serve", None, False),
    ("vocabolario", "quando_serve", [("Acme", "Azienda"), ("Mario Rossi", "NomeCompleto"),
                                     ("Lotto 12345678", "Azienda")], False),
    ("vocabolario_rotto", "quando_serve", [("Acme", "Azienda")], True),
]

# The recognisers: (name, environment to add, or None for none installed).
RICONOSCITORI = [
    ("assente", None),
    ("finto", {}),
    ("errore", {"MIRVESSA_FINTO_MODO": "errore"}),
    ("offset_errati", {"MIRVESSA_FINTO_MODO": "offset_errati"}),
]

VARIABILI_NER = ("MIRVESSA_NER_PYTHON", "MIRVESSA_NER_SCRIPT", "MIRVESSA_DEV_NER_MODEL", "MIRVESSA_FINTO_MODO")


def esegui(invoke, comando, argomenti, ambiente, orologio_fisso):
    prefisso = ["faketime", "-f", DATA_FISSA] if orologio_fisso else []
    p = subprocess.run(prefisso + [invoke, comando, "-"], input=json.dumps(argomenti).encode(),
                       capture_output=True, env=ambiente, timeout=120)
    return p.returncode, p.stdout, p.stderr


def leggi(percorso):
    if not os.path.exists(percorso):
        return None
    with open(percorso, "rb") as f:
        return f.read()


def prepara_archivio(invoke, lavoro, ambiente_base, nome, politica, termini, rotto):
    """A data directory set up through the commands of the old build; every case copies it."""
    cartella = os.path.join(lavoro, "archivi", nome)
    ambiente = dict(ambiente_base, MIRVESSA_DATA_DIR=cartella)
    comandi = [("storage_status", {})]
    if politica:
        comandi.append(("imposta_politica_rilettura", {"politica": politica}))
    for termine, categoria in termini or []:
        comandi.append(("add_vocabulary_term", {"voce": {
            "termine": termine, "alias": [], "categoria": categoria, "lingua": "it", "priorita": 0,
            "parola_intera": True, "provenienza": "Manuale"}}))
    for comando, argomenti in comandi:
        rc, uscita, errore = esegui(invoke, comando, argomenti, ambiente, False)
        if rc != 0:
            sys.exit(f"archivio {nome}: {comando} non riuscito: {uscita!r} {errore!r}")
    if rotto:
        vocabolari = [f for f in os.listdir(cartella) if f.startswith("vocabol")]
        if len(vocabolari) != 1:
            sys.exit(f"archivio {nome}: file del vocabolario non trovato tra {os.listdir(cartella)}")
        with open(os.path.join(cartella, vocabolari[0]), "wb") as f:
            f.write(b"non cifrato")
    return cartella


def casi(lavoro):
    """(id, archive, recogniser, command, arguments, files written, fixed clock)."""
    elenco = []
    uscite = os.path.join(lavoro, "uscite")
    documento = os.path.join(lavoro, "contratto.txt")
    numero = 0

    def aggiungi(archivio, riconoscitore, comando, argomenti, file_scritti=(), orologio=False):
        nonlocal numero
        elenco.append((numero, archivio, riconoscitore, comando, argomenti, list(file_scritti), orologio))
        numero += 1

    for archivio, *_ in ARCHIVI:
        for riconoscitore, _ in RICONOSCITORI:
            for nome, testo in TESTI:
                aggiungi(archivio, riconoscitore, "scan_leak", {"protectedText": testo})
                aggiungi(archivio, riconoscitore, "conferma_revisione_argomenti", {"protectedText": testo})
                # A recogniser that fails blocks every export as it blocks the check: the first two
                # recognisers give the exports both ways.
                if riconoscitore not in ("assente", "finto"):
                    continue
                for formato, estensione in (("pdf", "pdf"), ("docx", "docx"), ("testo", "txt")):
                    percorso = os.path.join(uscite, f"{numero}.{estensione}")
                    aggiungi(archivio, riconoscitore, "export_document",
                             {"text": testo, "title": "Documento " + nome, "format": formato, "path": percorso},
                             [percorso], formato == "pdf")
    # Refused formats and destinations, and a writer that fails, on a text that passes.
    for nome, testo in (("saluto", TESTI[2][1]), ("bloccato", TESTI[12][1])):
        for formato in ("PDF", "txt", "", "docx "):
            percorso = os.path.join(uscite, f"{numero}.x")
            aggiungi("quando_serve", "finto", "export_document",
                     {"text": testo, "title": "T", "format": formato, "path": percorso}, [percorso])
        for formato in ("pdf", "docx", "testo"):
            aggiungi("quando_serve", "finto", "export_document",
                     {"text": testo, "title": "T", "format": formato,
                      "path": os.path.join(uscite, "manca", f"{numero}.{formato}")}, orologio=formato == "pdf")
            aggiungi("quando_serve", "finto", "export_document",
                     {"text": testo, "title": "T", "format": formato,
                      "path": os.path.join(DATI, f"{numero}.{formato}")}, orologio=formato == "pdf")
            aggiungi("quando_serve", "finto", "export_document",
                     {"text": testo, "title": "", "format": formato, "path": uscite}, orologio=formato == "pdf")
    # The attestation's two document formats and a refused one.
    entita = [{"id": "a", "category": "CodiceFiscale", "original_value": "x", "start": 0, "end": 1,
               "source": "DeterministicRule", "confidence": "High", "deterministically_validated": True,
               "review_status": "Pending", "placeholder": None}]
    for formato in ("pdf", "docx", "PDF", "testo"):
        for revisionato in (False, True):
            percorso = os.path.join(uscite, f"{numero}.{formato}")
            dati = os.path.join(uscite, f"{numero}.json")
            aggiungi("quando_serve", "assente", "crea_attestazione",
                     {"percorsoDocumento": documento, "percorsoAttestazione": percorso, "formato": formato,
                      "daOcr": revisionato, "revisionato": revisionato, "entities": entita},
                     [percorso, dati], True)
    # The AI send accepts only texts a final check of this run approved: none, in a fresh run.
    for nome, testo in TESTI:
        aggiungi("quando_serve", "finto", "ai_invia", {"richiesta": {
            "fornitore": "openai", "modello": "gpt-5", "documento_protetto": testo, "storico": [],
            "messaggio_protetto": "Riassumi."}})
    return elenco


def compila_sequenze(albero, uscita):
    """sequenze.cpp against the tree, with the include directories and the libraries that the
    tree's build gives mirvessa-invoke."""
    costruzione = os.path.join(albero, "build-rel")
    with open(os.path.join(costruzione, "compile_commands.json")) as f:
        comando = next(e["command"] for e in json.load(f) if e["file"].endswith("tools/mirvessa_invoke.cpp"))
    parole = comando.split()
    inclusi = [p[2:] for p in parole if p.startswith("-I")]
    inclusi += [parole[i + 1] for i, p in enumerate(parole) if p == "-isystem"]
    definizioni = [p[2:] for p in parole if p.startswith("-D") and p != "-DNDEBUG"]
    with open(os.path.join(costruzione, "build.ninja")) as f:
        righe = f.read().split("\n")
    inizio = next(i for i, r in enumerate(righe) if r.startswith("build tools/mirvessa-invoke:"))
    collegamento = next(r for r in righe[inizio:] if r.strip().startswith("LINK_LIBRARIES")).split("=", 1)[1]
    archivi = [p for p in collegamento.split() if p.endswith(".a")]
    librerie = [p for p in collegamento.split() if not p.endswith(".a")] + ["-pthread"]
    comune.compila("sequenze.cpp", albero, uscita, inclusi, archivi, librerie=librerie, definizioni=definizioni)


def sequenze(lavoro):
    """(id, archive, recogniser, commands as (name, arguments), files written, fixed clock)."""
    elenco = []
    uscite = os.path.join(lavoro, "uscite")
    numero = 100000

    def aggiungi(archivio, riconoscitore, comandi, file_scritti=()):
        nonlocal numero
        elenco.append((numero, archivio, riconoscitore, comandi, list(file_scritti), True))
        numero += 1

    def esporta(testo, formato, percorso):
        return ("export_document", {"text": testo, "title": "Esportato", "format": formato, "path": percorso})

    def invia(testo):
        return ("ai_invia", {"richiesta": {"fornitore": "openai", "modello": "gpt-5", "documento_protetto": testo,
                                           "storico": [], "messaggio_protetto": testo}})

    for archivio in ("sempre", "quando_serve", "vocabolario"):
        for riconoscitore in ("assente", "finto"):
            for nome, testo in TESTI:
                percorsi = [os.path.join(uscite, f"{numero}-{i}.{e}") for i, e in enumerate(("pdf", "docx", "txt"))]
                comandi = [("scan_leak", {"protectedText": testo})]
                comandi += [esporta(testo, f, p) for f, p in zip(("pdf", "docx", "testo"), percorsi)]
                comandi.append(invia(testo))
                comandi.append(("conferma_revisione_argomenti", {"protectedText": testo}))
                seconda = [p.replace(f"{numero}-", f"{numero}-bis-") for p in percorsi]
                comandi += [esporta(testo, f, p) for f, p in zip(("pdf", "docx", "testo"), seconda)]
                comandi.append(invia(testo))
                comandi.append(("scan_leak", {"protectedText": testo}))
                aggiungi(archivio, riconoscitore, comandi, percorsi + seconda)
    # Restored answers leave without a check; an answer that restores nothing is no restored answer.
    entita = [{"id": "e1", "category": "NomeCompleto", "original_value": "Mario Rossi", "start": 0, "end": 11,
               "source": "GenericNer", "confidence": "High", "deterministically_validated": False,
               "review_status": "Confirmed", "placeholder": None},
              {"id": "e2", "category": "CodiceFiscale", "original_value": "RSSMRA85T10A562S", "start": 16,
               "end": 32, "source": "DeterministicRule", "confidence": "High",
               "deterministically_validated": True, "review_status": "Confirmed", "placeholder": None}]
    originale = "Mario Rossi, CF RSSMRA85T10A562S, abita a Roma."
    for archivio in ("sempre", "quando_serve"):
        for riconoscitore in ("assente", "finto"):
            for risposta, con_mapping in (("Caro @PROTETTO@ ok", True), ("Nessun dato qui.", True),
                                           ("Ecco [PERSONA_1] e [CODICE_FISCALE_1].", False)):
                percorsi = [os.path.join(uscite, f"{numero}-{i}.{e}") for i, e in enumerate(("pdf", "docx", "txt"))]
                ripristino = {"responseText": risposta, "sessionId": "@SESSIONE@"}
                if con_mapping:
                    ripristino["mappingCifrato"] = "@MAPPING@"
                comandi = [("protect_text", {"text": originale, "entities": entita, "mode": "pseudonymize"}),
                           ("scan_leak", {"protectedText": "@PROTETTO@"}),
                           ("restore_response", ripristino)]
                comandi += [esporta("@RIPRISTINATO@", f, p) for f, p in zip(("pdf", "docx", "testo"), percorsi)]
                comandi.append(esporta("@PROTETTO@", "testo", percorsi[2] + ".protetto"))
                aggiungi(archivio, riconoscitore, comandi, percorsi + [percorsi[2] + ".protetto"])
    return elenco


def main():
    a = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    a.add_argument("--vecchio", required=True)
    a.add_argument("--nuovo", required=True)
    a.add_argument("--python", default=sys.executable)
    a.add_argument("--albero-vecchio")
    a.add_argument("--albero-nuovo")
    a.add_argument("--lavoro")
    a.add_argument("--processi", type=int, default=4)
    o = a.parse_args()
    if shutil.which("faketime") is None:
        sys.exit("serve faketime (pacchetto Debian faketime)")
    lavoro = o.lavoro or tempfile.mkdtemp(prefix="differenziale-controllo-")
    os.makedirs(os.path.join(lavoro, "uscite"), exist_ok=True)
    with open(os.path.join(lavoro, "contratto.txt"), "w", encoding="utf-8") as f:
        f.write("Contratto tra le parti.\n")
    ambiente_base = {k: v for k, v in os.environ.items() if k not in VARIABILI_NER}
    ambiente_base.update(XDG_DATA_HOME=os.path.join(lavoro, "xdg"), MIRVESSA_CHIAVE_SOLO_FILE="1",
                         DONT_FAKE_MONOTONIC="1", TZ="UTC")
    archivi = {nome: prepara_archivio(o.vecchio, lavoro, ambiente_base, nome, politica, termini, rotto)
               for nome, politica, termini, rotto in ARCHIVI}
    riconoscitori = dict(RICONOSCITORI)

    driver = {}
    if o.albero_vecchio and o.albero_nuovo:
        for invoke, albero in ((o.vecchio, o.albero_vecchio), (o.nuovo, o.albero_nuovo)):
            driver[invoke] = os.path.join(lavoro, "sequenze-" + ("vecchio" if invoke == o.vecchio else "nuovo"))
            compila_sequenze(albero, driver[invoke])

    # A protection's session id and the nonce of its encrypted mapping are new in every run: they
    # are compared by their shape only (what they stand for is compared through the restore).
    casuali = re.compile(rb'"(session_id|mapping_cifrato)":"[0-9a-f-]{36}\.[0-9a-f]{64}"|'
                         rb'"(mapping_cifrato)":"[A-Za-z0-9+/=]+\.[A-Za-z0-9+/=]+"')

    def esegui_sequenza(invoke, comandi, ambiente):
        righe = "".join(nome + "\t" + json.dumps(argomenti) + "\n" for nome, argomenti in comandi)
        p = subprocess.run(["faketime", "-f", DATA_FISSA, driver[invoke]], input=righe.encode(),
                           capture_output=True, env=ambiente, timeout=300)
        uscita = casuali.sub(lambda m: b'"' + (m.group(1) or m.group(2)) + b'":"(casuale)"', p.stdout)
        return p.returncode, uscita, p.stderr

    def un_caso(caso):
        numero, archivio, riconoscitore, comando, argomenti, file_scritti, orologio = caso
        # Both builds see the same paths: the data directory and the outputs are laid anew for each.
        dati = os.path.join(lavoro, "dati-%d" % numero)
        argomenti = json.loads(json.dumps(argomenti).replace(DATI, dati))
        ambiente = dict(ambiente_base, MIRVESSA_DATA_DIR=dati)
        if riconoscitori[riconoscitore] is not None:
            ambiente.update(MIRVESSA_NER_PYTHON=o.python, MIRVESSA_NER_SCRIPT=FINTO)
            ambiente.update(riconoscitori[riconoscitore])
        # The DOCX writer stamps each entry of the archive with the time, the PDF writer the file.
        orologio = orologio or comando in ("export_document", "crea_attestazione")
        esiti = []
        for invoke in (o.vecchio, o.nuovo):
            shutil.copytree(archivi[archivio], dati)
            for percorso in file_scritti:
                if os.path.exists(percorso):
                    os.remove(percorso)
            if isinstance(comando, list):
                rc, uscita, errore = esegui_sequenza(invoke, comando, ambiente)
            else:
                rc, uscita, errore = esegui(invoke, comando, argomenti, ambiente, orologio)
            esiti.append((rc, uscita, errore, [leggi(p) for p in file_scritti]))
            for percorso in file_scritti:
                if os.path.exists(percorso):
                    os.remove(percorso)
            shutil.rmtree(dati)
        return caso, esiti

    elenco = casi(lavoro)
    if driver:
        elenco += [(numero, archivio, riconoscitore, comandi, None, file_scritti, orologio)
                   for numero, archivio, riconoscitore, comandi, file_scritti, orologio in sequenze(lavoro)]
    diversi = []
    verdetti = {}
    conteggi = {}
    file_confrontati = 0
    byte_confrontati = 0
    with concurrent.futures.ThreadPoolExecutor(o.processi) as esecutore:
        for caso, (vecchio, nuovo) in esecutore.map(un_caso, elenco):
            comando = caso[3] if isinstance(caso[3], str) else "sequenza"
            voce = conteggi.setdefault(comando, {"casi": 0, "riusciti": 0})
            voce["casi"] += 1
            voce["riusciti"] += vecchio[0] == 0
            for contenuto in vecchio[3]:
                if contenuto is not None:
                    file_confrontati += 1
                    byte_confrontati += len(contenuto)
            if vecchio != nuovo:
                diversi.append((caso, vecchio, nuovo))
            if comando == "scan_leak" and vecchio[0] == 0:
                sommario = json.loads(vecchio[1])
                chiave = (sommario["risk"], "bloccato" if sommario["blocked"] else "non bloccato",
                          sommario["motivo_revisione"] or "-")
                verdetti[chiave] = verdetti.get(chiave, 0) + 1

    for comando, voce in sorted(conteggi.items()):
        print(f"{comando}: casi {voce['casi']}, riusciti {voce['riusciti']}")
    for (rischio, bloccato, motivo), quanti in sorted(verdetti.items()):
        print(f"  scan_leak rischio {rischio}, {bloccato}, motivo {motivo}: {quanti}")
    print(f"casi: {len(elenco)}, file scritti confrontati: {file_confrontati} ({byte_confrontati} byte), "
          f"diversi: {len(diversi)}")
    for caso, vecchio, nuovo in diversi[:3]:
        print(f"--- {caso[:4]}\nvecchio: {vecchio[0]} {vecchio[1][:1500]!r} {vecchio[2][:500]!r}\n"
              f"nuovo: {nuovo[0]} {nuovo[1][:1500]!r} {nuovo[2][:500]!r}")
        if vecchio[3] != nuovo[3]:
            print("  i file scritti differiscono")
    sys.exit(1 if diversi else 0)


if __name__ == "__main__":
    main()
