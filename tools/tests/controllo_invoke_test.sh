#!/usr/bin/env bash
# The final check end to end through mirvessa-invoke: the summary's keys in their order and its
# invariants, with the stand-in recogniser; without it every text is blocked.
# Arguments: the tool, the Python interpreter and the stand-in recogniser's script.
set -u
bin="$1"
python="$2"
finto="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail=0
export XDG_DATA_HOME="$scratch/xdg"
export MIRVESSA_CHIAVE_SOLO_FILE=1 MIRVESSA_DATA_DIR="$scratch/dati"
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
out="$(MIRVESSA_NER_PYTHON="$python" MIRVESSA_NER_SCRIPT="$finto" "$bin" scan_leak "$testo" 2>/dev/null)"; rc=$?
[ "$rc" = 0 ] || { echo "FAIL scan_leak-ner: status $rc" >&2; fail=1; }
riassunto_valido "$out" false || { echo "FAIL scan_leak-ner: $out" >&2; fail=1; }
case "$out" in
  *'{"category":"NomeCompleto","value":"Lucia Ferrari","start":15,"end":28,"severity":"Medio"}'*) ;;
  *) echo "FAIL scan_leak-ner: no recogniser finding in $out" >&2; fail=1 ;;
esac
case "$out" in
  *'"argomenti_particolari":["salute"],"revisione_obbligatoria":true,"motivo_revisione":"argomenti"}') ;;
  *) echo "FAIL scan_leak-ner: topics in $out" >&2; fail=1 ;;
esac
out="$("$bin" scan_leak "$testo" 2>/dev/null)"
riassunto_valido "$out" true || { echo "FAIL scan_leak-senza-ner: $out" >&2; fail=1; }
# Each run starts with empty lists: a confirmation admits nothing but still answers the topics.
out="$("$bin" conferma_revisione_argomenti "$testo" 2>/dev/null)"
[ "$out" = '["salute"]' ] || { echo "FAIL conferma_revisione_argomenti: $out" >&2; fail=1; }
exit $fail
