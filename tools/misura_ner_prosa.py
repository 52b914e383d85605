#!/usr/bin/env python3
"""Recall and precision of the shipped name recogniser on running prose, per kind of text.

    python3 tools/misura_ner_prosa.py RECOGNISER [--cartella DIR] [--parti dev|train|dev,train]
                                      [--mancati N] [--risposte FILE]
                                      [--rilevamento INVOKE --risorse RESOURCES]

RECOGNISER is the built program mirvessa-ner (build-rel/apps/share/mirvessa/ner/mirvessa-ner); it
is run once in its service mode. DIR (default ../shared/data/kind beside the repository, or beside the folder of its worktrees) holds
token-per-line files "<kind>_<part>.tsv" (token, tab, tag B-PER/I-PER/...; a blank line between
sentences) of three kinds of text: WN news, FIC novels, ADG speeches. When the folder is absent the
tool says so and exits 0: it is a developer tool, CI does not run it.

The sentences are put back into plain text (no blank before a closing mark or after an elided
article) and taken in passages of about 2,000 characters, one request each. A person counts as
found when a PER finding covers exactly the annotated name. This scores the recogniser alone, not
the whole detection (no rules, no propagation). With --rilevamento, INVOKE is the built command
runner mirvessa-invoke (build-rel/tools/mirvessa-invoke) and RESOURCES the program's resources
folder holding the recogniser (build-rel/apps/share/mirvessa): each passage goes through the
whole detection command (rules, recogniser, propagation) in a scratch data folder, and its
Nome/NomeCompleto findings are scored; besides the exact figures it prints how many names are
wholly covered by findings of any kind (each of their words replaced, which is what keeps a name
from the AI service) and how many person findings touch a name.
--mancati prints up to N misses and wrong findings per kind (with --rilevamento, the names not
wholly covered and the findings that touch no name); --risposte writes every request and
answer line to FILE, for a differential run of two builds. The corpus's words never enter the
program: this tool only reads them to count.
"""
import argparse
import json
import os
import subprocess
import sys

TIPI = [("WN", "notizie"), ("FIC", "romanzi"), ("ADG", "discorsi")]
LUNGHEZZA_PASSO = 2000
CHIUSURE = {",", ".", ";", ":", "!", "?", ")", "]", "»", "”", "%"}
APERTURE = {"(", "[", "«", "“"}


def frasi(percorso):
    """Sentences of a file as lists of (token, tag)."""
    corrente = []
    with open(percorso, encoding="utf-8") as file:
        for riga in file:
            riga = riga.rstrip("\n")
            if not riga.strip():
                if corrente:
                    yield corrente
                corrente = []
                continue
            token, _, tag = riga.partition("\t")
            corrente.append((token, tag.strip() or "O"))
    if corrente:
        yield corrente


def passi(percorso):
    """Passages: (text, set of byte spans of the persons)."""
    testo = bytearray()
    persone = set()
    for frase in frasi(percorso):
        if testo:
            testo += b" "
        attaccato = True
        inizio = None
        for token, tag in frase:
            dati = token.encode("utf-8")
            if not attaccato and token not in CHIUSURE:
                testo += b" "
            if tag == "B-PER" or (tag == "I-PER" and inizio is None):
                if inizio is not None:
                    persone.add((inizio, fine))
                inizio = len(testo)
            elif tag != "I-PER" and inizio is not None:
                persone.add((inizio, fine))
                inizio = None
            testo += dati
            if inizio is not None:
                fine = len(testo)
            attaccato = token in APERTURE or token.endswith("'") or token.endswith("’")
        if inizio is not None:
            persone.add((inizio, fine))
        if len(testo) >= LUNGHEZZA_PASSO:
            yield bytes(testo), persone
            testo = bytearray()
            persone = set()
    if testo:
        yield bytes(testo), persone


class Rilevamento:
    """The whole detection command, one process per passage, each worker in a scratch data folder
    of its own; passages go through several processes at once."""

    PROCESSI = max(1, min(8, (os.cpu_count() or 2) - 1))

    def __init__(self, invoke, risorse):
        import tempfile
        import threading
        self.invoke = invoke
        self.risorse = risorse
        self.cartella = tempfile.TemporaryDirectory()
        self.locale = threading.local()
        self.contatore = iter(range(1 << 30))

    def ambiente(self):
        if not hasattr(self.locale, "ambiente"):
            base = os.path.join(self.cartella.name, str(next(self.contatore)))
            self.locale.ambiente = dict(os.environ, MIRVESSA_DATA_DIR=os.path.join(base, "dati"),
                                        XDG_DATA_HOME=os.path.join(base, "xdg"), MIRVESSA_CHIAVE_SOLO_FILE="1")
        return self.locale.ambiente

    def chiedi(self, testo):
        richiesta = json.dumps({"text": testo.decode("utf-8")}, ensure_ascii=False)
        esito = subprocess.run([self.invoke, "detect_entities", "-", "--risorse", self.risorse],
                               input=richiesta.encode("utf-8"), stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, env=self.ambiente(), check=False)
        risposta = esito.stdout.decode("utf-8").strip()
        if esito.returncode != 0:
            sys.exit(f"detect_entities non riuscito: {risposta}")
        dati = json.loads(risposta)
        if not dati.get("ner_ran"):
            sys.exit(f"il riconoscitore non è partito: {dati.get('ner_error')}")
        entita = [{"label": "PER" if e["category"] in ("Nome", "NomeCompleto") else "ALTRO",
                   "start": e["start"], "end": e["end"]} for e in dati["entities"]]
        return richiesta, json.dumps({"entita": entita})

    def chiedi_tutti(self, testi):
        from concurrent.futures import ThreadPoolExecutor
        with ThreadPoolExecutor(self.PROCESSI) as gruppo:
            return list(gruppo.map(self.chiedi, testi))


def coperti(testo, persone, trovate, altre):
    """The names not wholly covered, each of whose capitalised words must lie inside a finding of
    any kind, as a replacement hides it (an abbreviated title or an initial, "Dr.", "G.", and a
    lower-case word, "don", "sir", may stay out), and the person findings that touch no name."""
    dentro = bytearray(len(testo))
    for inizio, fine in list(trovate) + list(altre):
        dentro[inizio:fine] = b"\x01" * (fine - inizio)
    scoperti = []
    for inizio, fine in persone:
        parole = []
        pos = inizio
        for parola in testo[inizio:fine].split(b" "):
            parole.append((pos, pos + len(parola), parola))
            pos += len(parola) + 1
        proprie = [(da, a) for da, a, parola in parole
                   if parola[:1].decode("utf-8", "ignore").isupper() and not parola.endswith(b".")]
        if not all(all(dentro[da:a]) for da, a in (proprie or [(inizio, fine)])):
            scoperti.append((inizio, fine))
    estranei = [(inizio, fine) for inizio, fine in trovate
                if not any(i < fine and inizio < f for i, f in persone)]
    return scoperti, estranei


class Riconoscitore:
    def __init__(self, eseguibile):
        self.processo = subprocess.Popen([eseguibile, "it_core_news_lg", "--servizio"], stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE)
        pronto = json.loads(self.processo.stdout.readline())
        if not pronto.get("pronto"):
            sys.exit(f"il riconoscitore non è partito: {pronto.get('error')}")

    def chiedi(self, testo):
        richiesta = json.dumps({"testo": testo.decode("utf-8")}, ensure_ascii=False)
        self.processo.stdin.write(richiesta.encode("utf-8") + b"\n")
        self.processo.stdin.flush()
        risposta = self.processo.stdout.readline()
        return richiesta, risposta.decode("utf-8").rstrip("\n")

    def chiedi_tutti(self, testi):
        return [self.chiedi(testo) for testo in testi]


def main():
    qui = os.path.dirname(os.path.abspath(__file__))
    argomenti = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    argomenti.add_argument("eseguibile")
    # The folder beside the repository, or beside the folder of its worktrees.
    candidate = [os.path.join(qui, *[".."] * salti, "shared", "data", "kind") for salti in (2, 3)]
    predefinita = next((c for c in candidate if os.path.isdir(c)), candidate[0])
    argomenti.add_argument("--cartella", default=os.path.normpath(predefinita))
    argomenti.add_argument("--parti", default="dev")
    argomenti.add_argument("--mancati", type=int, default=0)
    argomenti.add_argument("--risposte")
    argomenti.add_argument("--rilevamento")
    argomenti.add_argument("--risorse")
    opzioni = argomenti.parse_args()
    if not os.path.isdir(opzioni.cartella):
        print(f"cartella {opzioni.cartella} assente: nessuna misura", file=sys.stderr)
        return 0
    if opzioni.rilevamento:
        if not opzioni.risorse:
            sys.exit("--rilevamento vuole anche --risorse")
        riconoscitore = Rilevamento(opzioni.rilevamento, opzioni.risorse)
    else:
        riconoscitore = Riconoscitore(opzioni.eseguibile)
    risposte = open(opzioni.risposte, "w", encoding="utf-8") if opzioni.risposte else None
    totale = [0, 0, 0]
    totale_coperti = [0, 0]
    for parte in opzioni.parti.split(","):
        for sigla, descrizione in TIPI:
            percorso = os.path.join(opzioni.cartella, f"{sigla}_{parte}.tsv")
            if not os.path.exists(percorso):
                print(f"{percorso} assente", file=sys.stderr)
                continue
            annotati = trovati = giusti = interi = toccano = 0
            mancati = []
            di_troppo = []
            elenco = list(passi(percorso))
            for (testo, persone), (richiesta, risposta) in zip(
                    elenco, riconoscitore.chiedi_tutti([testo for testo, _ in elenco])):
                if risposte:
                    risposte.write(richiesta + "\n" + risposta + "\n")
                dati = json.loads(risposta)
                trovate = set()
                altre = set()
                for entita in dati.get("entita", []):
                    if entita["label"] == "PER":
                        trovate.add((entita["start"], entita["end"]))
                    else:
                        altre.add((entita["start"], entita["end"]))
                annotati += len(persone)
                trovati += len(trovate)
                giusti += len(persone & trovate)
                non_trovate, estranee = sorted(persone - trovate), sorted(trovate - persone)
                if opzioni.rilevamento:
                    non_trovate, estranee = coperti(testo, persone, trovate, altre)
                    interi += len(persone) - len(non_trovate)
                    toccano += len(trovate) - len(estranee)
                mancati += [contesto(testo, inizio, fine) for inizio, fine in sorted(non_trovate)]
                di_troppo += [contesto(testo, inizio, fine) for inizio, fine in sorted(estranee)]
            stampa(f"{sigla}_{parte} ({descrizione})", annotati, trovati, giusti)
            if opzioni.rilevamento:
                stampa("  coperti per intero / risultati su un nome", annotati, trovati, interi, toccano)
            for riga in mancati[:opzioni.mancati]:
                print("  mancato:", riga)
            for riga in di_troppo[:opzioni.mancati]:
                print("  di troppo:", riga)
            if parte == opzioni.parti.split(",")[0]:
                totale = [totale[0] + annotati, totale[1] + trovati, totale[2] + giusti]
                totale_coperti = [totale_coperti[0] + interi, totale_coperti[1] + toccano]
    stampa(f"tutti ({opzioni.parti.split(',')[0]})", *totale)
    if opzioni.rilevamento:
        stampa("  coperti per intero / risultati su un nome", *totale[:2], *totale_coperti)
    return 0


def contesto(testo, inizio, fine):
    prima = testo[max(0, inizio - 50):inizio].decode("utf-8", "replace")
    nome = testo[inizio:fine].decode("utf-8", "replace")
    dopo = testo[fine:fine + 30].decode("utf-8", "replace")
    return f"{nome}  | …{prima}[[{nome}]]{dopo}…"


def stampa(titolo, annotati, trovati, giusti, giusti_trovati=None):
    """Recall and precision; `giusti_trovati`, when given, counts the right findings apart."""
    giusti_trovati = giusti if giusti_trovati is None else giusti_trovati
    richiamo = giusti / annotati if annotati else 0.0
    precisione = giusti_trovati / trovati if trovati else 0.0
    print(f"{titolo}: richiamo {richiamo:.3f} ({giusti} di {annotati}), "
          f"precisione {precisione:.3f} ({giusti_trovati} di {trovati})")


if __name__ == "__main__":
    sys.exit(main())
