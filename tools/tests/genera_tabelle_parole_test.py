#!/usr/bin/env python3
"""The word-table generator: what it refuses in a list, how it orders the trigger table, and that
its check fails on a table that differs from its list."""

import shutil
import sys
import tempfile
import unittest
from contextlib import redirect_stderr
from io import StringIO
from pathlib import Path
from unittest import mock

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import genera_tabelle_parole as generatore  # noqa: E402


def rifiuto(funzione, testo):
    """The message the generator stops with, or None when it accepts the list."""
    try:
        funzione(testo, "lista.txt")
    except SystemExit as uscita:
        return str(uscita.code)
    return None


def struttura(testo, nome):
    return generatore.elenco(testo, nome, "", solo_lettere_e_cifre=True)


def mai_password(testo, nome):
    return generatore.elenco(testo, nome, "", solo_lettere_e_cifre=False)


class Liste(unittest.TestCase):
    def test_liste_rifiutate(self):
        trigger = generatore.tabella_trigger
        casi = [
            (trigger, "[PERSONA]\nNome\n", "lista.txt:2: 'Nome' non è in minuscolo"),
            (trigger, "[PERSONA]\nnome  e cognome\n", "con spazi singoli"),
            (trigger, "[PERSONA]\nnome\u00a0e cognome\n", "con spazi singoli"),
            (trigger, "[PERSONA]\nnome\te cognome\n", "con spazi singoli"),
            (trigger, "[PERSONA]\nnome \n", "con spazi singoli"),
            (trigger, "[CODICE]\nc.f.\n", "non inizia e finisce con una lettera"),
            (trigger, "[PERSONA]\n-nome\n", "non inizia e finisce con una lettera"),
            (trigger, "[PERSONA]\nnome\n[CODICE RISCHIOSO]\nnome\n",
             "lista.txt:4: 'nome' è già alla riga 2"),
            (trigger, "[PERSONE]\nnome\n", "sezione sconosciuta '[PERSONE]'"),
            (trigger, "[PERSONA RARA]\nnome\n", "sezione sconosciuta"),
            (trigger, "[PERSONA\nnome\n", "sezione sconosciuta"),
            (trigger, "[PERSONA]\na\n[PERSONA]\nb\n", "la sezione [PERSONA] compare due volte"),
            (trigger, "# le persone\nnome\n", "lista.txt:2: etichetta prima di ogni sezione"),
            (trigger, "[PERSONA]\r\nnome\r\n", "ritorno a capo"),
            (struttura, "il\nLa\n", "lista.txt:2: 'La' non è una parola in minuscolo"),
            (struttura, "il\n la\n", "non è una parola in minuscolo"),
            (struttura, "c.f\n", "non è fatta solo di lettere e cifre"),
            (struttura, "partita iva\n", "non è fatta solo di lettere e cifre"),
            (struttura, "il\nla\nil\n", "lista.txt:3: 'il' è già alla riga 1"),
            (mai_password, 'vuo"ta\n', "non è una parola in minuscolo"),
            (mai_password, "vuota\\\n", "non è una parola in minuscolo"),
            (mai_password, "NULL\n", "non è una parola in minuscolo"),
            (mai_password, "null\nnil\nnull\n", "è già alla riga 1"),
        ]
        for funzione, testo, atteso in casi:
            with self.subTest(testo=testo):
                messaggio = rifiuto(funzione, testo)
                self.assertIsNotNone(messaggio)
                self.assertIn(atteso, messaggio)

    def test_tabella_trigger_in_ordine_di_byte(self):
        lista = (
            "# commento\n[DATA]\nnato il\n\n[PERSONA RISCHIOSO]\nnome\n[PERSONA]\nnome e cognome\n"
            "[CODICE]\nn° socio\nnr. socio\nn. socio\n[INCERTO RISCHIOSO]\nsocio\n"
        )
        tabella = generatore.tabella_trigger(lista, "lista.txt")
        corpo = tabella[tabella.index('R"TABELLA(') + len('R"TABELLA(') : tabella.index(')TABELLA"')]
        self.assertEqual(
            corpo,
            "n. socio\tCODICE\t\t\n"
            "nato il\tDATA\t\t\n"
            "nome\tPERSONA\t\tRISCHIOSO\n"
            "nome e cognome\tPERSONA\t\t\n"
            "nr. socio\tCODICE\t\t\n"
            "n° socio\tCODICE\t\t\n"
            "socio\tINCERTO\t\tRISCHIOSO\n",
        )
        self.assertTrue(tabella.endswith(')TABELLA"\n'))

    def test_elenco_nell_ordine_della_lista(self):
        for funzione, lista, atteso in [
            (struttura, "# commento\nlo\n\nil\nè\n", '"lo",\n"il",\n"è",\n'),
            (mai_password, "n/a\nnull\n", '"n/a",\n"null",\n'),
        ]:
            with self.subTest(lista=lista):
                self.assertEqual(funzione(lista, "lista.txt").split("\n", 1)[1], atteso)


class Confronto(unittest.TestCase):
    """--confronta on a copy of the lists: fails while a table is missing, passes on what the
    generator wrote, fails on a table edited by hand and names it."""

    def confronta(self, radice):
        errori = StringIO()
        with mock.patch.object(generatore, "RADICE", radice), mock.patch.object(
            sys, "argv", ["genera_tabelle_parole.py", "--confronta"]
        ), redirect_stderr(errori), self.assertRaises(SystemExit) as uscita:
            generatore.main()
        return uscita.exception.code, errori.getvalue()

    def test_confronto(self):
        with tempfile.TemporaryDirectory() as cartella:
            radice = Path(cartella)
            shutil.copytree(generatore.RADICE / generatore.LISTE, radice / generatore.LISTE)
            for tabella, _ in generatore.TABELLE.values():
                (radice / tabella).parent.mkdir(parents=True, exist_ok=True)
            self.assertEqual(self.confronta(radice)[0], 1)  # no table written yet
            with mock.patch.object(generatore, "RADICE", radice), mock.patch.object(
                sys, "argv", ["genera_tabelle_parole.py"]
            ):
                generatore.main()
            self.assertEqual(self.confronta(radice), (0, ""))
            for tabella, _ in generatore.TABELLE.values():
                with self.subTest(tabella=tabella):
                    percorso = radice / tabella
                    originale = percorso.read_bytes()
                    # The last two entries swapped, as a hand edit out of order would leave them.
                    righe = originale.split(b"\n")
                    righe[-4], righe[-3] = righe[-3], righe[-4]
                    percorso.write_bytes(b"\n".join(righe))
                    codice, errori = self.confronta(radice)
                    self.assertEqual(codice, 1)
                    self.assertIn(tabella, errori)
                    percorso.write_bytes(originale)


if __name__ == "__main__":
    unittest.main()
