#!/usr/bin/env bash
# The shipped recogniser end to end through mirvessa-invoke, on a fresh data directory and with
# no recogniser variable set: the detection finds the names, the final check of the protected
# text does not block for a missing recogniser; with the variables set, they win.
# Arguments: the tool, the resource directory of the build, the Python interpreter and the
# stand-in recogniser's script.
set -u
bin="$1" risorse="$2" python="$3" finto="$4"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
unset MIRVESSA_NER_PYTHON MIRVESSA_NER_SCRIPT MIRVESSA_DEV_NER_MODEL
export XDG_DATA_HOME="$scratch/xdg" MIRVESSA_CHIAVE_SOLO_FILE=1 MIRVESSA_DATA_DIR="$scratch/dati"
fail=0

testo="La dott.ssa Giulia Bianchi riceve il martedì. L'avv. Luca De Santis ha la pratica; in copia Mario Rossi (Milano)."
argomenti="$("$python" -c 'import json, sys; print(json.dumps({"text": sys.argv[1]}))' "$testo")"
uscita="$("$bin" detect_entities "$argomenti" --risorse "$risorse" 2>/dev/null)" || { echo "FAIL detect_entities: status $?" >&2; exit 1; }
protetto="$(printf '%s' "$uscita" | "$python" -c '
import json, sys
risposta = json.load(sys.stdin)
testo = sys.argv[1]
if not risposta["ner_ran"] or risposta["ner_error"] is not None:
    sys.exit("riconoscimento: %r %r" % (risposta["ner_ran"], risposta["ner_error"]))
persone = sorted((e["start"], e["end"]) for e in risposta["entities"] if e["category"] == "NomeCompleto")
byte = testo.encode("utf-8")
valori = [byte[a:b].decode("utf-8") for a, b in persone]
if valori != ["Giulia Bianchi", "Luca De Santis", "Mario Rossi"]:
    sys.exit("persone: %r" % valori)
for n, (a, b) in reversed(list(enumerate(persone, 1))):
    byte = byte[:a] + ("[PERSONA_%d]" % n).encode("utf-8") + byte[b:]
print(json.dumps({"protectedText": byte.decode("utf-8")}))
' "$testo")" || { echo "FAIL detect_entities: $protetto" >&2; exit 1; }
controllo="$("$bin" scan_leak "$protetto" --risorse "$risorse" 2>/dev/null)"
case "$controllo" in
  *ControlloIncompleto*|*'"blocked":true'*) echo "FAIL scan_leak: $controllo" >&2; fail=1 ;;
esac

# The environment names the stand-in, which knows no "Marco": it is the one asked.
argomenti='{"text":"Caro Marco, ho visto Lucia Ferrari."}'
for variabili in "" "MIRVESSA_NER_PYTHON=$python MIRVESSA_NER_SCRIPT=$finto"; do
  uscita="$(env $variabili "$bin" detect_entities "$argomenti" --risorse "$risorse" 2>/dev/null)"
  atteso='["Lucia Ferrari"]'
  [ -z "$variabili" ] && atteso='["Lucia Ferrari", "Marco"]'
  trovati="$(printf '%s' "$uscita" | "$python" -c '
import json, sys
print(json.dumps(sorted(e["original_value"] for e in json.load(sys.stdin)["entities"] if e["category"] == "NomeCompleto")))')"
  [ "$trovati" = "$atteso" ] || { echo "FAIL ${variabili:-risorse}: $trovati" >&2; fail=1; }
done
exit $fail
