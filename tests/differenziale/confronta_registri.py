#!/usr/bin/env python3
"""Differential run of the records' JSON readers and writers: two revisions, the same generated
texts, byte-for-byte equal answers (the error text of the reader, or the record written back).

  confronta_registri.py --vecchio DIR --nuovo DIR [--lavoro DIR]

DIR is a source tree with a Release build in `build-rel`. The driver registri.cpp (next to this
script) is compiled against each tree, the new one with -DNUOVO. For every record a valid text is
taken apart: each key left out, given twice, given every kind of wrong value; the record as an
array of its values, shorter, longer and with each element wrong; unknown keys; every wrong kind
of whole value; and the same again one level down, in the first record of each nested list or
record; and two wrong values at once, or one wrong and one missing, for the order of the errors.
"""

import argparse
import os
import sys
import tempfile

import comune

ENTITA = [("id", "e1"), ("category", "Nome"), ("original_value", "Mario"), ("start", 0), ("end", 5),
          ("source", "DeterministicRule"), ("confidence", "High"), ("deterministically_validated", False),
          ("review_status", "Pending"), ("placeholder", None)]
VOCE = [("id", "v1"), ("termine", "Aurora"), ("alias", ["A"]), ("categoria", "Azienda"), ("lingua", "it"),
        ("priorita", 3), ("note", "n"), ("attivo", True), ("creato_il", "c"), ("modificato_il", "m"),
        ("provenienza", "Manuale"), ("modalita", "Esatta"), ("parola_intera", True), ("rilevamenti", 4)]
DOCUMENTO = [("id", "d1"), ("nome", "n"), ("stato", "InRevisione"), ("creato_il", "2025-01-01T00:00:00Z"),
             ("modificato_il", "2025-01-01T00:00:00Z"), ("lingua_analisi", "it"), ("dizionari", ["x"]),
             ("num_pagine", 3), ("pagine_stimate", False), ("testo_originale", "Mario Rossi"),
             ("testo_protetto", None), ("risposta_ai", "r"), ("testo_ripristinato", None),
             ("entita_json", None), ("mapping_json", "{}"), ("esito_leak_json", None)]
MANIFEST = [("sequenza", 5), ("emesso_il", "2025"), ("scade_il", 0), ("id_chiave", "k"), ("versione", "1.2.3"),
            ("canale", "stabile"), ("piattaforma", "linux-x86_64"), ("url", "https://x"), ("impronta", "ab"),
            ("dimensione", 10), ("note", "n"), ("revocate", ["z"])]
PATTERN = [("id", "p"), ("label", "l"), ("category", "Nome"), ("regex", "a"), ("confidence", "High"),
           ("examples", ["a"])]
CUE = [("phrase", "p"), ("category", "c"), ("window", 3)]
MANIFEST_PACCHETTO = [("versione_formato", 1), ("id", "i"), ("nome", "n"), ("versione", "1"), ("lingua", "it"),
                      ("settore", "s"), ("pubblicato_il", "p"), ("app_minima", "0.1.0"), ("canale", "Stable"),
                      ("impronta_contenuto", "00"), ("licenza", "l"), ("note", None)]
NER = [("text", "Mario"), ("label", "PER"), ("start", 0), ("end", 5)]


class Oggetto(list):
    """An object as its members in order (a key may repeat)."""


def oggetto(coppie):
    return Oggetto([(k, v) for k, v in coppie])


CAMPIONI = {
    "DetectedEntity": [oggetto(ENTITA)],
    "DetectedEntities": [[oggetto(ENTITA), oggetto(ENTITA[:-1] + [("placeholder", "[PERSONA_1]")])]],
    "EntityMapping": [oggetto([("mappings", [oggetto([("placeholder", "[PERSONA_1]"), ("original_value", "Carla")])])])],
    "CoperturaScansione": [oggetto([("dizionari_usati", ["a"]), ("dizionari_mancanti", []), ("ner_attivo", True),
                                    ("ner_modello", "m"), ("voci_vocabolario", 2), ("impronta_testo", "123")]),
                           oggetto([("dizionari_usati", []), ("dizionari_mancanti", ["b"]), ("ner_attivo", False),
                                    ("ner_modello", ""), ("voci_vocabolario", 0),
                                    ("impronta_testo", 18446744073709551615)])],
    "Preferenze": [oggetto([("schema_version", 1), ("dizionari_attivi", ["x"]), ("lingua_interfaccia", "it"),
                            ("lingua_analisi", "it"), ("tema", "scuro")])],
    "VoceVocabolario": [oggetto(VOCE)],
    "NuovaVoce": [oggetto([("termine", "Aurora"), ("alias", []), ("categoria", "Azienda"), ("lingua", "it"),
                           ("priorita", -2), ("note", None), ("parola_intera", False), ("provenienza", "ImportCsv")])],
    "Vocabolario": [oggetto([("schema_version", 1), ("voci", [oggetto(VOCE)])])],
    "StoredDocument": [oggetto(DOCUMENTO)],
    "StoredDocuments": [[oggetto(DOCUMENTO)]],
    "Retention": [oggetto([("tipo", "giorni"), ("giorni", 7)]), oggetto([("tipo", "mai")]),
                  oggetto([("tipo", "non_scelta")]), ["giorni", 7], ["mai"]],
    "PoliticaRilettura": ["sempre", "quando_serve", oggetto([("sempre", None)])],
    "ManifestAggiornamento": [oggetto(MANIFEST)],
    "ManifestFirmato": [oggetto([("manifest", oggetto(MANIFEST)), ("firma", "f")])],
    "StatoAggiornamenti": [oggetto([("sequenza_massima_vista", 3)])],
    "DictionarySource": [oggetto([("id", "d"), ("name", "n"), ("version", "1"), ("language", "it"),
                                  ("description", "x"), ("patterns", [oggetto(PATTERN)]),
                                  ("context_cues", [oggetto(CUE)])])],
    "PacchettoDizionario": [oggetto([("manifest", oggetto(MANIFEST_PACCHETTO)), ("contenuto", "c"), ("firma", ""),
                                     ("cifrato", False)])],
    "GenericNerEntity": [oggetto(NER)],
    "RispostaNer": [oggetto([("pronto", True), ("entita", [oggetto(NER)]), ("error", None)]),
                    oggetto([("error", "guasto")])],
    "EncryptedPayload": [oggetto([("ciphertext", [1, 2, 3]), ("nonce", list(range(12)))]),
                         oggetto([("ciphertext", list(range(70))), ("nonce", list(range(12)))])],
}
CAMPIONI["EncryptedPayloadTesto"] = CAMPIONI["EncryptedPayload"]

SOSTITUTI = [None, True, False, 0, 7, -1, 1.5, 4294967296, 18446744073709551616, -9223372036854775809, "x", "",
             "Nome", "Esatta", "giorni", "stabile", "Stable", "sempre", [], ["a"], [1], [300],
             Oggetto(), Oggetto([("Nome", None)]), Oggetto([("Nome", 1)]), Oggetto([("a", 1), ("b", 2)])]


def scrivi(valore):
    if isinstance(valore, Oggetto):
        return "{" + ",".join(scrivi(k) + ":" + scrivi(v) for k, v in valore) + "}"
    if isinstance(valore, list):
        return "[" + ",".join(scrivi(v) for v in valore) + "]"
    if valore is None:
        return "null"
    if valore is True:
        return "true"
    if valore is False:
        return "false"
    if isinstance(valore, str):
        return '"' + valore.replace("\\", "\\\\").replace('"', '\\"') + '"'
    return repr(valore)


def varianti(valore, profondita):
    """The value itself and the texts that take it apart (as values, not texts)."""
    yield valore
    if profondita > 2:
        return
    if isinstance(valore, Oggetto):
        for i, (chiave, figlio) in enumerate(valore):
            yield Oggetto(valore[:i] + valore[i + 1:])
            yield Oggetto(valore + [(chiave, figlio)])
            yield Oggetto([(chiave, figlio)] + valore)
            for sostituto in SOSTITUTI:
                yield Oggetto(valore[:i] + [(chiave, sostituto)] + valore[i + 1:])
            for interno in list(varianti(figlio, profondita + 1))[1:] if profondita < 2 else []:
                yield Oggetto(valore[:i] + [(chiave, interno)] + valore[i + 1:])
        # Two wrong values at once: which error comes first is the reading order.
        if profondita < 2:
            for i in range(len(valore)):
                for j in range(i + 1, len(valore)):
                    for primo, secondo in ((1.5, None), (None, [1])):
                        coppia = list(valore)
                        coppia[i] = (coppia[i][0], primo)
                        coppia[j] = (coppia[j][0], secondo)
                        yield Oggetto(coppia)
                        yield Oggetto([c for k, c in enumerate(coppia) if k != j])
        yield Oggetto(valore + [("sconosciuta", 1)])
        yield Oggetto([("sconosciuta", [1])] + valore)
        yield Oggetto(list(reversed(valore)))
        # The array of the values, and its faults.
        valori = [v for _, v in valore]
        yield valori
        yield valori[:-1]
        yield valori[:-2]
        yield valori + [None]
        for i in range(len(valori)):
            for sostituto in SOSTITUTI[:12]:
                yield valori[:i] + [sostituto] + valori[i + 1:]
    elif isinstance(valore, list):
        if valore:
            for interno in list(varianti(valore[0], profondita + 1))[1:]:
                yield [interno] + valore[1:]
            yield valore + [valore[0]]
            yield valore + [None]
        yield []
    for sostituto in SOSTITUTI:
        yield sostituto


def casi():
    righe = []
    for tipo, campioni in CAMPIONI.items():
        visti = set()
        for campione in campioni:
            for variante in varianti(campione, 0):
                testo = scrivi(variante)
                if testo in visti:
                    continue
                visti.add(testo)
                righe.append(tipo + "\t" + testo)
        # Broken text and trailing content.
        testo = scrivi(campioni[0])
        for guasto in (testo[:-1], testo + " x", testo + " ", " " + testo, testo.replace(":", ":\n", 1)):
            righe.append(tipo + "\t" + guasto.replace("\n", "\\n") if "\n" in guasto else tipo + "\t" + guasto)
    return righe


ARCHIVI = ["core/detection/libmirvessa_detection.a", "core/dictionaries/libmirvessa_dictionaries.a",
           "core/updater/libmirvessa_updater.a", "core/vocabulary/libmirvessa_vocabulary.a",
           "core/storage/libmirvessa_storage.a", "core/pseudonymization/libmirvessa_pseudonymization.a",
           "packages/file-posix/libmirvessa_file_posix.a", "packages/crypto/libmirvessa_crypto.a",
           "packages/shared-types/libmirvessa_shared_types.a"]
INCLUSI = ["core/detection/include", "core/dictionaries/include", "core/updater/include", "core/vocabulary/include",
           "core/storage/include", "core/pseudonymization/include", "packages/file-posix/include",
           "packages/crypto/include", "packages/shared-types/include"]


def main():
    argomenti = argparse.ArgumentParser()
    argomenti.add_argument("--vecchio", required=True)
    argomenti.add_argument("--nuovo", required=True)
    argomenti.add_argument("--lavoro")
    a = argomenti.parse_args()
    lavoro = a.lavoro or tempfile.mkdtemp(prefix="registri-")
    os.makedirs(lavoro, exist_ok=True)
    righe = casi()
    ingresso = os.path.join(lavoro, "casi.txt")
    with open(ingresso, "w", encoding="utf-8") as f:
        f.write("\n".join(righe) + "\n")

    def compila_driver(albero, uscita):
        definizioni = ["NUOVO"] if os.path.realpath(albero) == os.path.realpath(a.nuovo) else []
        comune.compila("registri.cpp", albero, uscita, INCLUSI, ARCHIVI,
                       pacchetti=["re2", "sqlite3", "libcrypto", "libsecret-1"], librerie=["-lpthread"],
                       definizioni=definizioni)

    vecchi, nuovi, diversi = comune.confronta(lavoro, a.vecchio, a.nuovo, compila_driver, ingresso, b"\n")
    comune.mostra(diversi, vecchi, nuovi)
    errori = sum(1 for r in vecchi if r.startswith(b"E "))
    print(f"{len(righe)} testi di record ({errori} rifiutati dal lettore), {len(diversi)} differenze")
    sys.exit(1 if diversi else 0)


if __name__ == "__main__":
    main()
