#!/usr/bin/env bash
# The commands that write a file the user chose never write onto the program's own data: each of
# them, aimed at each file and directory of the data directory and of the application data
# directory (directly, through a symbolic link, or as a name not created yet), is refused with
# its message, nothing there changes, and the store still lists its documents. The export's final
# check runs with the stand-in recogniser of the detection tests.
# Arguments: the tool, the Python interpreter and the stand-in recogniser's script.
set -u
bin="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/xdg" MIRVESSA_CHIAVE_SOLO_FILE=1 MIRVESSA_DATA_DIR="$scratch/dati"
export MIRVESSA_NER_PYTHON="$2" MIRVESSA_NER_SCRIPT="$3"
dati="$MIRVESSA_DATA_DIR"
app="$XDG_DATA_HOME/it.mirvessa.Mirvessa"
fail=0
invoca() { "$bin" "$@" 2>/dev/null; }
expect() {  # description, expected, actual
  if [ "$3" != "$2" ]; then
    echo "FAIL $1: got [$3], expected [$2]" >&2
    fail=1
  fi
}

# Every file of the program's own data: a document, a vocabulary term, the settings, a record.
documento='{"id":"d1","nome":"Contratto","stato":"InRevisione","creato_il":"2030-01-01T00:00:00Z","modificato_il":"2030-01-01T00:00:00Z","lingua_analisi":"it","dizionari":[],"num_pagine":1,"pagine_stimate":false,"testo_originale":"testo","testo_protetto":null,"risposta_ai":null,"testo_ripristinato":null,"entita_json":null,"mapping_json":null,"esito_leak_json":null}'
expect save null "$(invoca save_document "{\"doc\":$documento}")"
invoca add_vocabulary_term '{"voce":{"termine":"Progetto Aurora","alias":[],"categoria":"Azienda","lingua":"it","priorita":0,"parola_intera":true,"provenienza":"Manuale"}}' >/dev/null
expect selection '[]' "$(invoca set_active_dictionaries '{"ids":[]}')"
invoca imposta_politica_rilettura '{"politica":"quando_serve"}' >/dev/null
for file in "$dati/local.key" "$dati/documenti.db" "$dati/vocabolario.enc" "$dati/preferenze.enc" \
  "$app/registro-audit.jsonl"; do
  [ -s "$file" ] || { echo "FAIL setup: $file missing" >&2; fail=1; }
done
impronte() { find "$dati" "$app" -type f ! -name '*.lock' -print0 | sort -z | xargs -0 sha256sum; }
prima="$(impronte)"

printf 'Contratto tra le parti.\n' > "$scratch/contratto.txt"
mkdir "$scratch/fuori"
ln -s "$dati/local.key" "$scratch/fuori/chiave.pdf"
ln -s "$dati/documenti.db" "$scratch/fuori/archivio.txt"
ln -s "$dati/nuovo.db" "$scratch/fuori/pendente.pdf"
ln -s "$dati" "$scratch/fuori/cartella-dati"
ln -s "$app" "$scratch/fuori/cartella-app"

causa="la destinazione è fra i dati di Mirvessa (archivio dei documenti, chiave, impostazioni o registro di audit). Scegli un'altra cartella: non è stato scritto nulla."
esporta() { invoca export_document "{\"text\":\"Buongiorno a tutti.\",\"title\":\"Nota\",\"format\":\"testo\",\"path\":\"$1\"}"; }
attesta() {
  invoca crea_attestazione "{\"percorsoDocumento\":\"$scratch/contratto.txt\",\"percorsoAttestazione\":\"$1\",\"formato\":\"pdf\",\"daOcr\":false,\"revisionato\":false,\"entities\":[]}"
}
copia_registro() { invoca esporta_registro_audit "{\"destinazione\":\"$1\"}"; }

for destinazione in "$dati" "$dati/local.key" "$dati/documenti.db" "$dati/vocabolario.enc" "$dati/preferenze.enc" \
  "$dati/nuovo.pdf" "$dati/manca/nuovo.pdf" "$dati/../dati/ai_chiavi.enc" "$app" "$app/registro-audit.jsonl" \
  "$app/registro-audit.jsonl.1" "$app/nuovo.txt" "$scratch/fuori/chiave.pdf" "$scratch/fuori/archivio.txt" \
  "$scratch/fuori/pendente.pdf" "$scratch/fuori/cartella-dati/nuovo.pdf" \
  "$scratch/fuori/cartella-app/registro-audit.jsonl.2"; do
  expect "export_document $destinazione" "\"Esportazione non riuscita: $causa\"" "$(esporta "$destinazione")"
  expect "crea_attestazione $destinazione" "\"Attestazione non scritta: $causa\"" "$(attesta "$destinazione")"
  case "$destinazione" in
    # The log's own files keep the export's more precise refusal.
    */registro-audit.jsonl*) atteso="la destinazione è un file del registro di audit" ;;
    *) atteso="$causa" ;;
  esac
  expect "esporta_registro_audit $destinazione" "\"Esportazione non riuscita: $atteso\"" "$(copia_registro "$destinazione")"
done
# The data file beside an attestation is checked as well: here it would be the key file.
ln -s "$dati/local.key" "$scratch/fuori/att.json"
expect "crea_attestazione beside a link to the key" "\"Attestazione non scritta: $causa\"" "$(attesta "$scratch/fuori/att.pdf")"
[ ! -e "$scratch/fuori/att.pdf" ] || { echo "FAIL crea_attestazione wrote the readable file" >&2; fail=1; }

expect unchanged "$prima" "$(impronte)"
[ -z "$(find "$dati" "$app" -newer "$scratch/contratto.txt" -type f ! -name '*.lock')" ] ||
  { echo "FAIL files written in the program's directories" >&2; fail=1; }
elenco="$(invoca list_documents '{}')"
expect list '["d1"]' "$(python3 -c 'import json, sys; print(json.dumps([d["id"] for d in json.loads(sys.argv[1])]))' "$elenco")"

# The same commands write anywhere else, a link out of the data directory's parent included.
mkdir "$scratch/uscite"
expect export-elsewhere null "$(esporta "$scratch/uscite/nota.txt")"
expect attest-elsewhere "\"$scratch/uscite/att.json\"" "$(attesta "$scratch/uscite/att.pdf")"
expect log-copy-elsewhere 1 "$(copia_registro "$scratch/uscite/registro.jsonl")"
exit $fail
