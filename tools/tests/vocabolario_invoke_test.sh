#!/usr/bin/env bash
# The personal vocabulary end to end through mirvessa-invoke, one process per call as the
# interface's commands would come: a term added in one run is found by the detection and the
# final check of the next ones, until it is switched off. The stand-in name recogniser finds no
# name in these texts.
# Arguments: the tool, the Python interpreter and the stand-in recogniser's script.
set -u
bin="$1" python="$2" riconoscitore="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/xdg" MIRVESSA_CHIAVE_SOLO_FILE=1 MIRVESSA_DATA_DIR="$scratch/dati"
export MIRVESSA_NER_PYTHON="$python" MIRVESSA_NER_SCRIPT="$riconoscitore"
fail=0

# Runs a command; sets $out and $rc.
chiama() { out="$("$bin" "$1" "$2" 2>/dev/null)"; rc=$?; }
# Checks $out with a Python expression over `r` (the parsed answer) and the extra arguments `a`.
verifica() {  # name, expression, extra arguments...
  local nome="$1" espressione="$2"
  shift 2
  "$python" -c '
import json, sys
r = json.loads(sys.argv[1])
a = sys.argv[3:]
if not eval("(" + sys.argv[2] + ")"):
    sys.exit(1)
' "$out" "$espressione" "$@" || { echo "FAIL $nome: status $rc, $out" >&2; fail=1; }
}

chiama list_vocabulary '{}'
[ "$out" = '{"schema_version":1,"voci":[]}' ] && [ $rc = 0 ] || { echo "FAIL list_vocabulary: $out" >&2; fail=1; }
[ ! -e "$MIRVESSA_DATA_DIR/vocabolario.enc" ] || { echo "FAIL list_vocabulary: file created" >&2; fail=1; }

chiama add_vocabulary_term '{"voce":{"termine":"Progetto Aurora","alias":[],"categoria":"Azienda","lingua":"it","priorita":0,"parola_intera":true,"provenienza":"Manuale"}}'
verifica add_vocabulary_term '
list(r) == ["id", "termine", "alias", "categoria", "lingua", "priorita", "note", "attivo", "creato_il",
            "modificato_il", "provenienza", "modalita", "parola_intera", "rilevamenti"]
and len(r["id"]) == 36 and r["id"] == r["id"].lower() and r["note"] is None and r["attivo"] is True
and r["modalita"] == "Normalizzata" and r["rilevamenti"] == 0 and r["creato_il"] == r["modificato_il"]'
id="$(printf '%s' "$out" | "$python" -c 'import json, sys; print(json.load(sys.stdin)["id"])' 2>/dev/null)"

testo='Il Progetto Aurora parte domani.'
chiama detect_entities "{\"text\":\"$testo\"}"
verifica detect_entities '
[e for e in r["entities"] if e["source"] == "PersonalVocabulary"] == [{
    "id": "voc_%s_0" % a[0], "category": "Azienda", "original_value": "Progetto Aurora", "start": 3,
    "end": 18, "source": "PersonalVocabulary", "confidence": "High",
    "deterministically_validated": False, "review_status": "Pending", "placeholder": None}]
and r["coverage"]["voci_vocabolario"] == 1' "$id"

chiama scan_leak "{\"protectedText\":\"$testo\"}"
verifica scan_leak '
r["blocked"] is True and r["risk"] == "Alto" and r["findings"] == [
    {"category": "Azienda", "value": "Progetto Aurora", "start": 3, "end": 18, "severity": "Alto"}]'

chiama set_vocabulary_term_enabled "{\"id\":\"$id\",\"enabled\":false}"
[ "$out" = null ] && [ $rc = 0 ] || { echo "FAIL set_vocabulary_term_enabled: $out" >&2; fail=1; }
chiama scan_leak "{\"protectedText\":\"$testo\"}"
verifica scan_leak-spento 'r["blocked"] is False and r["findings"] == []'

chiama delete_vocabulary_term '{"id":"zz"}'
[ "$out" = '"voce con id '"'zz'"' non trovata"' ] && [ $rc = 1 ] ||
  { echo "FAIL delete_vocabulary_term: status $rc, $out" >&2; fail=1; }

chiama suggest_vocabulary_terms '{"text":"Il Signor Paolo Neri abita a Torino.","max":10}'
[ "$out" = '[{"termine":"Neri","occorrenze":1},{"termine":"Paolo","occorrenze":1},{"termine":"Paolo Neri","occorrenze":1},{"termine":"Torino","occorrenze":1}]' ] &&
  [ $rc = 0 ] || { echo "FAIL suggest_vocabulary_terms: $out" >&2; fail=1; }
exit $fail
