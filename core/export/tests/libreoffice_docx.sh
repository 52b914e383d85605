#!/bin/bash
# LibreOffice's headless conversion opens an exported DOCX (brand image, headings, list, table,
# characters that XML forbids) and turns it into a PDF holding its text.
#
#   libreoffice_docx.sh <scrivi driver>
# Exit 77 (skipped) when soffice is not installed.
set -u
driver=$1
if ! command -v soffice >/dev/null 2>&1; then
  echo "soffice non installato" >&2
  exit 77
fi
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
"$driver" docx "$lavoro/prova.docx" || { echo "il driver è fallito" >&2; exit 1; }
# A profile of its own: parallel conversions sharing one silently drop their outputs.
HOME="$lavoro" soffice -env:UserInstallation="file://$lavoro/profilo" --headless --convert-to pdf \
  --outdir "$lavoro/uscita" "$lavoro/prova.docx" >"$lavoro/log" 2>&1
if [ ! -s "$lavoro/uscita/prova.pdf" ]; then
  echo "LibreOffice non ha aperto il pacchetto" >&2
  cat "$lavoro/log" >&2
  exit 1
fi
if command -v pdftotext >/dev/null 2>&1; then
  testo=$(pdftotext "$lavoro/uscita/prova.pdf" -)
  for atteso in "Sintesi" "uno due tre" "• primo" "Colonna"; do
    case "$testo" in
      *"$atteso"*) ;;
      *) echo "manca nel PDF di LibreOffice: $atteso" >&2; echo "$testo" >&2; exit 1 ;;
    esac
  done
fi
exit 0
