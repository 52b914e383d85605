#!/usr/bin/env bash
# detect_entities and check_scan_freshness through mirvessa-invoke, with the stand-in name
# recogniser, on the sample letter: the findings in merge order (rules, recogniser, propagated
# names), then the printed coverage checked by a second process.
set -u
bin="$1" python="$2" riconoscitore="$3" lettera="$4"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/xdg" MIRVESSA_CHIAVE_SOLO_FILE=1 MIRVESSA_DATA_DIR="$scratch/dati"
export MIRVESSA_NER_PYTHON="$python" MIRVESSA_NER_SCRIPT="$riconoscitore"
fail=0

# The letter as it is, then with a line that only the recogniser reads as names.
for aggiunta in "" $'\nIn copia: Lucia Ferrari, Banca Etica.\n'; do
  argomenti="$("$python" -c 'import json, sys; print(json.dumps({"text": open(sys.argv[1], encoding="utf-8").read() + sys.argv[2]}))' "$lettera" "$aggiunta")"
  uscita="$("$bin" detect_entities "$argomenti" 2>/dev/null)" || { echo "FAIL detect_entities: status $?" >&2; fail=1; continue; }
  # Prints the coverage argument of the freshness check, or fails.
  copertura="$(printf '%s' "$uscita" | "$python" -c '
import json, sys
risposta = json.load(sys.stdin)
attesi = {"ner_ran": True, "ner_error": None, "ner_model": "xx_ent_wiki_sm", "ner_license": "MIT"}
for chiave, valore in attesi.items():
    if risposta[chiave] != valore:
        sys.exit("%s: %r" % (chiave, risposta[chiave]))
if list(risposta) != ["entities", "ner_ran", "ner_error", "ner_model", "ner_license", "dictionaries_used", "coverage"]:
    sys.exit("chiavi: %r" % list(risposta))
stadi = []
for entita in risposta["entities"]:
    if entita["id"].startswith("propagato_"):
        stadi.append(4)
    else:
        stadi.append({"DeterministicRule": 0, "PersonalVocabulary": 1, "Dictionary": 2, "GenericNer": 3}[entita["source"]])
if stadi != sorted(stadi) or 0 not in stadi or 4 not in stadi:
    sys.exit("ordine degli stadi: %r" % stadi)
if (3 in stadi) != (len(sys.argv[1]) > 0):
    sys.exit("nomi del riconoscitore: %r" % stadi)
testo = open(sys.argv[2], encoding="utf-8").read() + sys.argv[1]
print(json.dumps({"text": testo, "coverage": risposta["coverage"]}))
' "$aggiunta" "$lettera")" || { echo "FAIL detect_entities [${aggiunta:+con riga}]: $copertura" >&2; fail=1; continue; }
  fresca="$("$bin" check_scan_freshness "$copertura" 2>/dev/null)"; rc=$?
  if [ "$fresca" != true ] || [ $rc != 0 ]; then
    echo "FAIL check_scan_freshness: got [$fresca] status $rc" >&2
    fail=1
  fi
done
exit $fail
