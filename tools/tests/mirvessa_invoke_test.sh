#!/usr/bin/env bash
# mirvessa-invoke end to end: storage in a fresh data directory (key file, then keyring),
# an unknown command, bad usage, the final check with and without the stand-in recogniser.
# Arguments: the tool, the Python interpreter and the stand-in recogniser's script.
set -u
bin="$1"
python="$2"
finto="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail=0
check() {  # description, expected output, expected status, actual output, actual status
  if [ "$4" != "$2" ] || [ "$5" != "$3" ]; then
    echo "FAIL $1: got [$4] status $5, expected [$2] status $3" >&2
    fail=1
  fi
}
export XDG_DATA_HOME="$scratch/xdg"
out="$(MIRVESSA_CHIAVE_SOLO_FILE=1 MIRVESSA_DATA_DIR="$scratch/dati/nuova" "$bin" storage_status 2>/dev/null)"; rc=$?
check storage_status '{"available":true,"key_source":"file-locale","error":null}' 0 "$out" "$rc"
[ "$(stat -c %a "$scratch/dati/nuova")" = 700 ] || { echo "FAIL data directory mode" >&2; fail=1; }
out="$(MIRVESSA_DATA_DIR="$scratch/dati/nuova" "$bin" nessuno '{}' 2>/dev/null)"; rc=$?
check unknown '"Command nessuno not found"' 1 "$out" "$rc"
out="$("$bin" 2>/dev/null)"; rc=$?
check usage '' 2 "$out" "$rc"
out="$("$bin" storage_status '{' 2>/dev/null)"; rc=$?
check bad-json '' 2 "$out" "$rc"

# The real Secret Service: gnome-keyring unlocked with a non-empty password in a private bus.
mkdir -p "$scratch/casa/.cache" "$scratch/casa/.local/share"
if command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null; then
  out="$(HOME="$scratch/casa" XDG_DATA_HOME="$scratch/casa/.local/share" MIRVESSA_DATA_DIR="$scratch/portachiavi" \
    dbus-run-session -- sh -c 'eval "$(printf prova | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
      "$0" storage_status; rc=$?; [ -n "${GNOME_KEYRING_PID:-}" ] && kill "$GNOME_KEYRING_PID" 2>/dev/null; exit $rc' "$bin" 2>/dev/null)"; rc=$?
  check keychain '{"available":true,"key_source":"keychain","error":null}' 0 "$out" "$rc"
fi
# The final check: the summary's keys in their order and its invariants, with the recogniser;
# without it every text is blocked.
riassunto_valido() {  # summary JSON, expected blocked (true/false)
  "$python" - "$1" "$2" <<'PY'
import json, sys
s = json.loads(sys.argv[1])
chiavi = ["blocked", "risk", "residual_count", "findings_count", "findings", "argomenti_particolari",
          "revisione_obbligatoria", "motivo_revisione"]
assert list(s) == chiavi, list(s)
assert all(list(f) == ["category", "value", "start", "end", "severity"] for f in s["findings"])
assert s["findings_count"] == len(s["findings"])
assert s["blocked"] == (s["risk"] == "Alto")
assert s["revisione_obbligatoria"] == (s["motivo_revisione"] is not None)
assert s["blocked"] == (sys.argv[2] == "true"), s
PY
}
testo='{"protectedText":"Ho parlato con Lucia Ferrari del referto di [PERSONA_1]: [persona_2], 10.0.0.1"}'
out="$(MIRVESSA_CHIAVE_SOLO_FILE=1 MIRVESSA_DATA_DIR="$scratch/dati/nuova" MIRVESSA_NER_PYTHON="$python" \
  MIRVESSA_NER_SCRIPT="$finto" "$bin" scan_leak "$testo" 2>/dev/null)"; rc=$?
check scan_leak-ner "$out" 0 "$out" "$rc"
riassunto_valido "$out" false || { echo "FAIL scan_leak-ner: $out" >&2; fail=1; }
case "$out" in
  *'{"category":"NomeCompleto","value":"Lucia Ferrari","start":15,"end":28,"severity":"Medio"}'*) ;;
  *) echo "FAIL scan_leak-ner: no recogniser finding in $out" >&2; fail=1 ;;
esac
case "$out" in
  *'"argomenti_particolari":["salute"],"revisione_obbligatoria":true,"motivo_revisione":"argomenti"}') ;;
  *) echo "FAIL scan_leak-ner: topics in $out" >&2; fail=1 ;;
esac
out="$(MIRVESSA_CHIAVE_SOLO_FILE=1 MIRVESSA_DATA_DIR="$scratch/dati/nuova" "$bin" scan_leak "$testo" 2>/dev/null)"
riassunto_valido "$out" true || { echo "FAIL scan_leak-senza-ner: $out" >&2; fail=1; }
exit $fail
