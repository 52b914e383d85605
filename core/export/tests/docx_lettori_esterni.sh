#!/bin/bash
# Readers other than the program's own open an exported DOCX (brand image, headings, list, table,
# characters that XML forbids): python-docx, which parses every part strictly and resolves the
# styles and the image through the package's relationships, reads each block back in order; where
# LibreOffice is installed, its headless conversion also turns the package into a PDF holding the
# text.
#
#   docx_lettori_esterni.sh <scrivi driver> <python3 with python-docx>
set -u
driver=$1
python=$2
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
"$driver" docx "$lavoro/prova.docx" || { echo "il driver è fallito" >&2; exit 1; }

"$python" - "$lavoro/prova.docx" <<'PY' || exit 1
import sys
import docx
from docx.text.paragraph import Paragraph

documento = docx.Document(sys.argv[1])
blocchi = []
for elemento in documento.element.body.iterchildren():
    nome = elemento.tag.rsplit("}", 1)[-1]
    if nome == "p":
        paragrafo = Paragraph(elemento, documento)
        blocchi.append((paragrafo.style.name, paragrafo.text))
    elif nome == "tbl":
        righe = [[cella.xpath("string(.)") for cella in riga.tc_lst] for riga in elemento.tr_lst]
        blocchi.append(("tabella", righe))
attesi = [
    ("Normal", ""),
    ("Heading 1", "Relazione \u2014 \u20ac"),
    ("Heading 1", "Sintesi"),
    ("Normal", "uno due tre"),
    ("Normal", "\u2022 primo"),
    ("Normal", "\u2022 secondo"),
    ("tabella", [["Colonna", "Altra"], ["a", "", "c"], [""]]),
]
errori = []
if blocchi != attesi:
    errori.append(f"blocchi letti da python-docx: {blocchi!r}, attesi {attesi!r}")
immagini = documento.inline_shapes
if len(immagini) != 1:
    errori.append(f"immagini nel testo: {len(immagini)}, attesa 1")
else:
    riferimento = immagini[0]._inline.graphic.graphicData.pic.blipFill.blip.embed
    byte = documento.part.related_parts[riferimento].blob
    if not byte.startswith(b"\x89PNG\r\n\x1a\n"):
        errori.append("il marchio non è un PNG")
for errore in errori:
    print(errore, file=sys.stderr)
sys.exit(1 if errori else 0)
PY

command -v soffice >/dev/null 2>&1 || exit 0
# A profile of its own: parallel conversions sharing one silently drop their outputs.
HOME="$lavoro" soffice -env:UserInstallation="file://$lavoro/profilo" --headless --convert-to pdf \
  --outdir "$lavoro/uscita" "$lavoro/prova.docx" >"$lavoro/log" 2>&1
if [ ! -s "$lavoro/uscita/prova.pdf" ]; then
  echo "LibreOffice non ha aperto il pacchetto" >&2
  cat "$lavoro/log" >&2
  exit 1
fi
testo=$(pdftotext "$lavoro/uscita/prova.pdf" -)
for atteso in "Sintesi" "uno due tre" "• primo" "Colonna"; do
  case "$testo" in
    *"$atteso"*) ;;
    *) echo "manca nel PDF di LibreOffice: $atteso" >&2; echo "$testo" >&2; exit 1 ;;
  esac
done
exit 0
