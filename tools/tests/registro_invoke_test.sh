#!/usr/bin/env bash
# The audit log, re-reading and retention commands end to end: each command in a run of its own,
# storage in a fresh data directory (key file), the log in a fresh XDG_DATA_HOME.
set -u
bin="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/xdg" MIRVESSA_CHIAVE_SOLO_FILE=1 MIRVESSA_DATA_DIR="$scratch/dati"
log="$XDG_DATA_HOME/it.mirvessa.Mirvessa/registro-audit.jsonl"
fail=0
check() {  # description, expected output, expected status, actual output, actual status
  if [ "$4" != "$2" ] || [ "$5" != "$3" ]; then
    echo "FAIL $1: got [$4] status $5, expected [$2] status $3" >&2
    fail=1
  fi
}
campo() {  # JSON text, Python expression over it as `j` -> its value as compact JSON
  python3 -c 'import json, sys; j = json.loads(sys.argv[1]); print(json.dumps(eval(sys.argv[2]), separators=(",", ":")))' "$1" "$2"
}

out="$("$bin" leggi_registro_audit '{}' 2>/dev/null)"; rc=$?
check empty-log '{"righe":[],"verifica":{"righe":0,"integra":true,"prima_riga_rotta":null}}' 0 "$out" "$rc"
out="$("$bin" imposta_politica_rilettura '{"politica":"quando_serve"}' 2>/dev/null)"; rc=$?
check set-policy '{"disponibile":true,"politica":"quando_serve","predefinita":"sempre"}' 0 "$out" "$rc"
out="$("$bin" leggi_registro_audit '{}' 2>/dev/null)"; rc=$?
check read-log-status 0 0 "$rc" 0
check read-log-row '[1,1,"politica_rilettura_cambiata","quando_serve"]' 0 \
  "$(campo "$out" '[len(j["righe"]), j["righe"][0]["n"], j["righe"][0]["evento"], j["righe"][0]["valore"]]')" 0
check read-log-check '{"righe":1,"integra":true,"prima_riga_rotta":null}' 0 "$(campo "$out" 'j["verifica"]')" 0

out="$("$bin" esporta_registro_audit "{\"destinazione\":\"$scratch/copia.jsonl\"}" 2>/dev/null)"; rc=$?
check export 1 0 "$out" "$rc"
cmp -s "$log" "$scratch/copia.jsonl" || { echo "FAIL export: the copy differs from the log" >&2; fail=1; }
prima="$(cat "$log")"
out="$("$bin" esporta_registro_audit "{\"destinazione\":\"$log\"}" 2>/dev/null)"; rc=$?
check export-onto-log '"Esportazione non riuscita: la destinazione è un file del registro di audit"' 1 "$out" "$rc"
[ "$(cat "$log")" = "$prima" ] || { echo "FAIL export-onto-log: the log changed" >&2; fail=1; }
out="$("$bin" imposta_politica_rilettura '{"politica":"mai"}' 2>/dev/null)"; rc=$?
case "$out" in
  '"invalid args `politica` for command `imposta_politica_rilettura`: '*) [ "$rc" = 1 ] || fail=1 ;;
  *) echo "FAIL bad-policy: got [$out] status $rc" >&2; fail=1 ;;
esac

out="$("$bin" leggi_retention '{}' 2>/dev/null)"; rc=$?
check read-retention '{"disponibile":true,"politica":{"tipo":"giorni","giorni":30},"giorni_ammessi":[7,30,90,365],"giorni_predefiniti":30,"totale_cancellati":0,"ultima_esecuzione":null,"ultima_cancellazione":null}' 0 "$out" "$rc"
documento='{"id":"vecchio","nome":"Vecchio","stato":"InRevisione","creato_il":"2020-01-01T00:00:00Z","modificato_il":"2020-01-01T00:00:00Z","lingua_analisi":"it","dizionari":[],"num_pagine":1,"pagine_stimate":false,"testo_originale":"testo","testo_protetto":null,"risposta_ai":null,"testo_ripristinato":null,"entita_json":null,"mapping_json":null,"esito_leak_json":null}'
out="$("$bin" save_document "{\"doc\":$documento}" 2>/dev/null)"; rc=$?
check save null 0 "$out" "$rc"
# A new run: no pass runs before its command, and the document is no longer marked in use.
out="$("$bin" anteprima_retention '{"giorni":7}' 2>/dev/null)"; rc=$?
check preview 1 0 "$out" "$rc"
out="$("$bin" imposta_retention '{"politica":{"tipo":"giorni","giorni":7}}' 2>/dev/null)"; rc=$?
check set-retention-status 0 0 "$rc" 0
check set-retention 1 0 "$(campo "$out" 'j["cancellati"]')" 0
out="$("$bin" list_documents '{}' 2>/dev/null)"; rc=$?
check list '[]' 0 "$out" "$rc"
exit $fail
