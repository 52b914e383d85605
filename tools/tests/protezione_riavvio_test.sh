#!/usr/bin/env bash
# Protect in one process, restore in another (a restart): the persistent mapping alone brings the
# original values back, whatever session id comes with it. Storage in a fresh data directory.
set -u
bin="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/xdg" MIRVESSA_CHIAVE_SOLO_FILE=1 MIRVESSA_DATA_DIR="$scratch/dati"
campo() {  # JSON text, key -> the key's value as the JSON reader sees it
  python3 -c 'import json, sys; print(json.dumps(json.loads(sys.argv[1])[sys.argv[2]], ensure_ascii=False))' "$1" "$2"
}
fail=0
expect() {  # description, expected, actual
  if [ "$3" != "$2" ]; then
    echo "FAIL $1: got [$3], expected [$2]" >&2
    fail=1
  fi
}

entita='[{"id":"e1","category":"NomeCompleto","original_value":"Mario Rossi","start":0,"end":11,"source":"DeterministicRule","confidence":"High","deterministically_validated":false,"review_status":"Confirmed","placeholder":null},{"id":"e2","category":"Citta","original_value":"Roma","start":20,"end":24,"source":"DeterministicRule","confidence":"High","deterministically_validated":true,"review_status":"Confirmed","placeholder":null}]'
protetto="$("$bin" protect_text "{\"text\":\"Mario Rossi abita a Roma\",\"entities\":$entita,\"mode\":\"pseudonymize\"}" 2>/dev/null)"
expect protect-status 0 "$?"
expect protected_text '"[PERSONA_1] abita a [CITTA_1]"' "$(campo "$protetto" protected_text)"
mapping="$(campo "$protetto" mapping_cifrato)"
case "$mapping" in
  *"Mario"*|*"Roma"*|null) echo "FAIL mapping_cifrato is not an encrypted text" >&2; fail=1 ;;
esac

risposta="$("$bin" restore_response "{\"responseText\":\"Caro [PERSONA_1], ci vediamo a < CITTA_1 >.\",\"sessionId\":\"00000000-0000-4000-8000-000000000000.inventata\",\"mappingCifrato\":$mapping}" 2>/dev/null)"
expect restore-status 0 "$?"
expect restore '{"status":"ok","restored_text":"Caro Mario Rossi, ci vediamo a Roma.","placeholders_in_mapping":2,"placeholders_restored":2,"missing_placeholders":[],"altered_placeholders":["< CITTA_1 >"]}' "$risposta"

# Without the persistent mapping the made-up session is simply not found.
risposta="$("$bin" restore_response '{"responseText":"Caro [PERSONA_1]","sessionId":"inventata"}' 2>/dev/null)"
expect session-only "\"session_not_found\"" "$(campo "$risposta" status)"

# Another data directory has another key: the mapping does not decrypt there.
risposta="$(MIRVESSA_DATA_DIR="$scratch/altri-dati" "$bin" restore_response "{\"responseText\":\"Caro [PERSONA_1]\",\"sessionId\":\"inventata\",\"mappingCifrato\":$mapping}" 2>"$scratch/errore")"
expect other-key '"decryption_error"' "$(campo "$risposta" status)"
grep -q '^mapping persistente non utilizzabile (decryption_error): ' "$scratch/errore" || {
  echo "FAIL other-key: no diagnostic line" >&2; fail=1; }
exit $fail
