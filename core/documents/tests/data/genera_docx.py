#!/usr/bin/python3
"""Writes the DOCX fixtures of the intake tests with python-docx (Debian's python3-docx).

Run once from this directory; the files are committed. Word and python-docx split a word into
several runs (spelling marks, revision ids, formatting): the letter does so on purpose.
"""
import docx

# The letter: words cut across runs, a repeated signature line, a tab and a line break in a run.
lettera = docx.Document()
lettera.add_paragraph("Gentile cliente,")
p = lettera.add_paragraph()
p.add_run("Codice fiscale: RSSMRA85T1")
p.add_run("0H501O").bold = True
lettera.add_paragraph("IBAN: IT60X0542811101000000123456")
lettera.add_paragraph("Residente a Milano")
p = lettera.add_paragraph()
for pezzo in ["Codice fiscale RSSMRA85T1", "0H501O del sig. Ma", "rio Rossi."]:
    p.add_run(pezzo)
p = lettera.add_paragraph()
p.add_run("Data:")
p.add_run().add_tab()
p.add_run("10/12/2024")
p = lettera.add_paragraph()
r = p.add_run("Via Roma 1")
r.add_break()
r.add_text("20121 Milano")
lettera.add_paragraph("Resto della lettera, con i saluti di Giulia Bianchi")
lettera.add_paragraph("Firma del cliente: ______")
lettera.add_paragraph("Firma del cliente: ______")
lettera.core_properties.author = ""
lettera.save("lettera_python_docx.docx")

# A table with a header row, as the same data would stand in a CSV list.
tabella = docx.Document()
tabella.add_paragraph("Elenco dei clienti")
righe = [
    ["Nome", "Codice fiscale", "Telefono"],
    ["Mario Rossi", "RSSMRA85T10H501O", "347 123 4567"],
    ["Anna Verdi", "VRDNNA90A41F205X", "333 765 4321"],
]
t = tabella.add_table(rows=len(righe), cols=len(righe[0]))
for i, riga in enumerate(righe):
    for j, valore in enumerate(riga):
        t.cell(i, j).text = valore
tabella.add_paragraph("Fine elenco.")
tabella.core_properties.author = ""
tabella.save("tabella_python_docx.docx")
