#!/usr/bin/env bash
# Dictionary packs through mirvessa-invoke: a pack signed with the test key loads only when that
# key is trusted for the run, the selection survives a restart, detection uses the active
# dictionary, and an encrypted pack opens only with its opening key.
set -u
bin="$1" python="$2" dati_prova="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail=0
check() {  # description, expected output, actual output
  if [ "$3" != "$2" ]; then
    echo "FAIL $1: got [$3], expected [$2]" >&2
    fail=1
  fi
}
unset MIRVESSA_NER_PYTHON MIRVESSA_NER_SCRIPT MIRVESSA_DICTIONARIES_KEY
export XDG_DATA_HOME="$scratch/xdg" MIRVESSA_CHIAVE_SOLO_FILE=1 MIRVESSA_DATA_DIR="$scratch/dati"
export MIRVESSA_DICTIONARIES_DIR="$scratch/pacchetti"
mkdir -p "$MIRVESSA_DICTIONARIES_DIR" "$scratch/cifrati"
cp "$dati_prova/d.pkg.json" "$MIRVESSA_DICTIONARIES_DIR/"
cp "$dati_prova/cifrato/d.pkg.json" "$scratch/cifrati/"
chiave=98bce710005c5aa0b3858a18188d8ff96f2389e9698e06cab6c665a13dffd03b
apertura=676958a0340cd7dfd803d0beb3f2f0eb68fc8c4ab5e3f8cdeec1d2a1e64e30a1
elenco() {  # the listing with "enabled" as given
  printf '[{"id":"d","name":"Prova","version":"1","description":"Codici di prova","language":"it","pattern_count":1,"enabled":%s}]' "$1"
}

check list "$(elenco true)" "$("$bin" list_dictionaries '{}' --chiave-pacchetti-fidata "$chiave" 2>/dev/null)"
check set '["d","d"]' "$("$bin" set_active_dictionaries '{"ids":["d","x","d"]}' --chiave-pacchetti-fidata "$chiave" 2>/dev/null)"

rilevato="$("$bin" detect_entities '{"text":"Oggi QQZ9 parte."}' --chiave-pacchetti-fidata "$chiave" 2>/dev/null)"
esito="$(printf '%s' "$rilevato" | "$python" -c '
import json, sys
risposta = json.load(sys.stdin)
if risposta["dictionaries_used"] != ["d"]:
    sys.exit("dictionaries_used: %r" % risposta["dictionaries_used"])
dal_dizionario = [(e["id"], e["original_value"], e["start"], e["end"]) for e in risposta["entities"] if e["source"] == "Dictionary"]
if dal_dizionario != [("dict_d_p_0_0", "QQZ9", 5, 9)]:
    sys.exit("findings: %r" % dal_dizionario)
print("ok")
' 2>&1)"
check detect ok "$esito"

check set-empty '[]' "$("$bin" set_active_dictionaries '{"ids":[]}' --chiave-pacchetti-fidata "$chiave" 2>/dev/null)"
check list-after-restart "$(elenco false)" "$("$bin" list_dictionaries '{}' --chiave-pacchetti-fidata "$chiave" 2>/dev/null)"

out="$("$bin" list_dictionaries '{}' 2>"$scratch/err")"
check list-untrusted '[]' "$out"
atteso="dizionario RIFIUTATO ($MIRVESSA_DICTIONARIES_DIR/d.pkg.json): La firma non è valida per questo contenuto: il file potrebbe essere stato alterato o firmato da una chiave non autorizzata"
grep -qxF "$atteso" "$scratch/err" || { echo "FAIL untrusted: stderr was [$(cat "$scratch/err")]" >&2; fail=1; }

export MIRVESSA_DICTIONARIES_DIR="$scratch/cifrati"
check encrypted-no-key '[]' "$("$bin" list_dictionaries '{}' --chiave-pacchetti-fidata "$chiave" 2>/dev/null)"
check encrypted "$(elenco false)" "$(MIRVESSA_DICTIONARIES_KEY="$apertura" "$bin" list_dictionaries '{}' --chiave-pacchetti-fidata "$chiave" 2>/dev/null)"

"$bin" list_dictionaries '{}' --chiave-pacchetti-fidata abc >/dev/null 2>&1; rc=$?
check bad-key-usage 2 "$rc"
exit $fail
