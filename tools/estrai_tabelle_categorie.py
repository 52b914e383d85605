#!/usr/bin/env python3
"""Extracts the tables of the special-category and health-data recognisers from the Markdown text
that describes them, and writes them as C++ data for the detection module.

Usage: estrai_tabelle_categorie.py TESTO.md CARTELLA_USCITA

Writes CARTELLA_USCITA/categorie_art9_tabelle.inc and CARTELLA_USCITA/dati_particolari_tabelle.inc.
Every table is checked against the count its description states; a mismatch stops the script.
"""

import re
import sys
from pathlib import Path

CATEGORIE_ART9 = (
    "OrigineEtnica",
    "ConvinzioneReligiosa",
    "OpinionePolitica",
    "AppartenenzaSindacale",
    "VitaSessuale",
    "DatoGenetico",
    "DatoBiometrico",
    "CondannaPenale",
)
CATEGORIE_PARTICOLARI = ("Patologia", "Diagnosi", "Trattamento", "Nazionalita", "Ruolo", "Reddito", "Importo")

DELIMITATORE = "_x_"


def errore(messaggio):
    sys.exit(f"estrai_tabelle_categorie: {messaggio}")


def grezza(testo):
    """A C++ raw string literal holding `testo` exactly."""
    if not testo:
        return '""'
    if f"){DELIMITATORE}\"" in testo:
        errore(f"il delimitatore compare nel testo: {testo}")
    return f'R"{DELIMITATORE}({testo}){DELIMITATORE}"'


def elenco_di_parole(riga, dopo):
    """The comma-separated words after `dopo` up to the final full stop; a note in brackets
    after the last word is left out."""
    coda = riga.split(dopo, 1)[1].strip()
    coda = re.sub(r"\s*\([^)]*\)\.$", ".", coda)
    if not coda.endswith("."):
        errore(f"elenco senza punto finale: {riga[:60]}")
    return [parola.strip() for parola in coda[:-1].split(",")]


def tra_virgolette(testo):
    return re.findall(r'"([^"]*)"', testo)


def righe_che_iniziano(righe, inizio):
    trovate = [r for r in righe if r.startswith(inizio)]
    if len(trovate) != 1:
        errore(f"attesa una riga che inizia con {inizio!r}, trovate {len(trovate)}")
    return trovate[0]


def elenco_numerato_dopo(righe, intestazione, forma):
    """The numbered lines that follow the line starting with `intestazione`, each matched by `forma`."""
    indice = next((i for i, r in enumerate(righe) if r.startswith(intestazione)), None)
    if indice is None:
        errore(f"intestazione mancante: {intestazione!r}")
    voci = []
    for riga in righe[indice + 1 :]:
        if not riga.strip():
            if voci:
                break
            continue
        m = re.fullmatch(forma, riga)
        if not m:
            break
        voci.append(m)
    return voci


def controlla(nome, valore, atteso):
    if valore != atteso:
        errore(f"{nome}: {valore} invece di {atteso}")


def lessico(righe):
    frammenti = []
    inizio = next((i for i, r in enumerate(righe) if r.startswith("Fragments. ")), None)
    if inizio is None:
        errore("paragrafo dei frammenti mancante")
    for riga in righe[inizio + 1 :]:
        if not riga.strip():
            if frammenti:
                break
            continue
        m = re.fullmatch(r'- `([A-Z_]+)`, [^"]*?: "(.*)"', riga)
        if m:
            frammenti.append((m.group(1), m.group(2)))
    controlla("frammenti", len(frammenti), 13)

    voci = []
    for riga in righe:
        m = re.fullmatch(r'(\d+)\. `(\w+)`(, extended)?: "(.*)"', riga)
        if m:
            if m.group(2) not in CATEGORIE_ART9:
                errore(f"categoria sconosciuta {m.group(2)}")
            controlla("numero di voce", int(m.group(1)), len(voci) + 1)
            voci.append({"categoria": m.group(2), "estesa": bool(m.group(3)), "cue": m.group(4), "dopo": "", "prima": ""})
            continue
        g = re.fullmatch(r'    - not (after|before) \(`(non_dopo_un|non_prima_di)`\): "(.*)"', riga)
        if g:
            campo = "dopo" if g.group(2) == "non_dopo_un" else "prima"
            if not voci or voci[-1][campo]:
                errore("guardia senza voce")
            voci[-1][campo] = g.group(3)
    controlla("voci del lessico", len(voci), 163)
    return frammenti, voci


def etichettate(righe):
    gruppi = []
    for riga in righe:
        m = re.fullmatch(r"- `(\w+)`, (\d+) rows: (.*)\.", riga)
        if m and m.group(1) in CATEGORIE_ART9:
            frammenti = tra_virgolette(m.group(3))
            controlla(f"righe {m.group(1)}", len(frammenti), int(m.group(2)))
            gruppi.append((m.group(1), frammenti))
    controlla("categorie etichettate", len(gruppi), 8)
    return gruppi


def scrivi_categorie(righe, destinazione):
    frammenti, voci = lessico(righe)
    gruppi = etichettate(righe)
    prima_tecnica = tra_virgolette(righe_che_iniziano(righe, "`PRIMA_TECNICA`"))[0]
    fine_frase = elenco_di_parole(righe_che_iniziano(righe, "- `PAROLE_DI_FINE_FRASE`"), "entries:")
    congiunzioni = elenco_di_parole(righe_che_iniziano(righe, "- `CONGIUNZIONI`"), "entries:")
    dopo_virgola = elenco_di_parole(righe_che_iniziano(righe, "- `PAROLE_DOPO_LA_VIRGOLA`"), "):")
    controlla("parole di fine frase", len(fine_frase), 22)
    controlla("congiunzioni", len(congiunzioni), 7)
    controlla("parole dopo la virgola", len(dopo_virgola), 51)

    uscita = ["// Generated by tools/estrai_tabelle_categorie.py; do not edit by hand.", ""]
    uscita.append("// Fragments a cue refers to as {NAME}.")
    uscita.append("constexpr Frammento FRAMMENTI[] = {")
    uscita += [f'    {{"{nome}", {grezza(testo)}}},' for nome, testo in frammenti]
    uscita.append("};")
    uscita.append("")
    uscita.append("// Cues in scan order: category, extended, cue, guard before, guard after.")
    uscita.append("constexpr VoceScritta VOCI[] = {")
    for v in voci:
        uscita.append(
            f"    {{EntityCategory::{v['categoria']}, {'true' if v['estesa'] else 'false'}, {grezza(v['cue'])},"
            f" {grezza(v['dopo'])}, {grezza(v['prima'])}}},"
        )
    uscita.append("};")
    uscita.append("")
    uscita.append("// Labelled fields: label fragment, category.")
    uscita.append("constexpr RigaEtichettata RIGHE_ETICHETTATE[] = {")
    for categoria, elenco in gruppi:
        uscita += [f"    {{{grezza(f)}, EntityCategory::{categoria}}}," for f in elenco]
    uscita.append("};")
    uscita.append("")
    uscita.append(f"constexpr std::string_view PRIMA_TECNICA = {grezza(prima_tecnica)};")
    for nome, elenco in (
        ("PAROLE_DI_FINE_FRASE", fine_frase),
        ("CONGIUNZIONI", congiunzioni),
        ("PAROLE_DOPO_LA_VIRGOLA", dopo_virgola),
    ):
        uscita.append("")
        uscita.append(f"constexpr std::string_view {nome}[] = {{")
        uscita += [f'    "{p}",' for p in elenco]
        uscita.append("};")
    destinazione.write_text("\n".join(uscita) + "\n", encoding="utf-8")


def scrivi_particolari(righe, destinazione):
    fisse = elenco_numerato_dopo(righe, "The 19 fixed rows", r'\d+\. "(.*)" → `(\w+)`')
    controlla("righe fisse", len(fisse), 19)
    for m in fisse:
        if m.group(2) not in CATEGORIE_PARTICOLARI:
            errore(f"categoria sconosciuta {m.group(2)}")
    forme = elenco_numerato_dopo(righe, "`FORME_CLINICHE`, 17 patterns", r'\d+\. "(.*)"')
    controlla("forme cliniche", len(forme), 17)
    salute = elenco_di_parole(righe_che_iniziano(righe, "Health words: 227"), "in this order:")
    controlla("parole di salute", len(salute), 227)
    singole = []
    for nome in ("IN_CURA_DA", "FARMACO_CON_DOSE", "IMPORTO_PERSONALE", "MESE_DI_GRAVIDANZA"):
        riga = righe_che_iniziano(righe, f"- `{nome}`: ")
        m = re.fullmatch(rf'- `{nome}`: "(.*)"', riga)
        if not m:
            errore(f"forma inattesa di {nome}")
        singole.append((nome, m.group(1)))
    unione = tra_virgolette(righe_che_iniziano(righe, "   - A joining word, "))
    arresto = tra_virgolette(righe_che_iniziano(righe, "   - From the second word on, a stop word").split(":", 1)[1])
    controlla("parole di unione", len(unione), 5)
    controlla("parole di arresto", len(arresto), 18)

    uscita = ["// Generated by tools/estrai_tabelle_categorie.py; do not edit by hand.", ""]
    uscita.append("// Fixed labels: fragment, category.")
    uscita.append("constexpr RigaFissa RIGHE_FISSE[] = {")
    uscita += [f"    {{{grezza(m.group(1))}, EntityCategory::{m.group(2)}}}," for m in fisse]
    uscita.append("};")
    uscita.append("")
    uscita.append("// Health words, lower case, searched as whole words in this order.")
    uscita.append("constexpr std::string_view PAROLE_SALUTE[] = {")
    uscita += [f'    "{p}",' for p in salute]
    uscita.append("};")
    uscita.append("")
    uscita.append("constexpr std::string_view FORME_CLINICHE[] = {")
    uscita += [f"    {grezza(m.group(1))}," for m in forme]
    uscita.append("};")
    for nome, testo in singole:
        uscita.append("")
        uscita.append(f"constexpr std::string_view {nome} = {grezza(testo)};")
    for nome, elenco in (("PAROLE_DI_UNIONE", unione), ("PAROLE_DI_ARRESTO", arresto)):
        uscita.append("")
        uscita.append(f"constexpr std::string_view {nome}[] = {{")
        uscita += [f'    "{p}",' for p in elenco]
        uscita.append("};")
    destinazione.write_text("\n".join(uscita) + "\n", encoding="utf-8")


def main():
    if len(sys.argv) != 3:
        errore("uso: estrai_tabelle_categorie.py TESTO.md CARTELLA_USCITA")
    righe = Path(sys.argv[1]).read_text(encoding="utf-8").splitlines()
    cartella = Path(sys.argv[2])
    scrivi_categorie(righe, cartella / "categorie_art9_tabelle.inc")
    scrivi_particolari(righe, cartella / "dati_particolari_tabelle.inc")


if __name__ == "__main__":
    main()
