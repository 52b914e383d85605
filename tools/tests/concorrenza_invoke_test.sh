#!/usr/bin/env bash
# Two processes changing one encrypted settings file at the same time, round after round, through
# mirvessa-invoke: every change answered as saved is stored, and both processes' changes are kept.
# The vocabulary: two processes adding terms of their own. The AI keys: two processes saving the
# key of a provider each (the providers' bases point at a closed loopback port, so the keys are
# saved unverified); at the end a stand-in provider on loopback records the key each one sends.
# Arguments: the tool, the Python interpreter, the rounds per process.
set -u
bin="$1" python="$2" giri="${3:-50}"
finto="$(dirname "$0")/fornitore_finto.py"
scratch="$(mktemp -d)"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null; rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/xdg" MIRVESSA_CHIAVE_SOLO_FILE=1 MIRVESSA_DATA_DIR="$scratch/dati"
chiusa="http://127.0.0.1:9"
fail=0

"$bin" list_vocabulary '{}' >/dev/null 2>&1  # the key file, before the two processes race for it
termini() {  # process name: one add_vocabulary_term per round, one answer per line
  for i in $(seq "$giri"); do
    "$bin" add_vocabulary_term "{\"voce\":{\"termine\":\"Cantiere $1 $i\",\"alias\":[],\"categoria\":\"Azienda\",\"lingua\":\"it\",\"priorita\":0,\"parola_intera\":true,\"provenienza\":\"Manuale\"}}" 2>/dev/null
    echo
  done > "$scratch/termini.$1"
}
termini A & termini B & wait
"$bin" list_vocabulary '{}' 2>/dev/null > "$scratch/vocabolario"
"$python" - "$scratch" "$giri" <<'PY' || fail=1
import json, sys
cartella, giri = sys.argv[1], int(sys.argv[2])
salvate = {v["id"]: v for v in json.load(open(cartella + "/vocabolario"))["voci"]}
errori = []
for chi in "AB":
    risposte = [json.loads(r) for r in open(f"{cartella}/termini.{chi}") if r.strip()]
    for risposta in risposte:
        if not isinstance(risposta, dict):
            errori.append(f"{chi}: {risposta}")
        elif salvate.get(risposta["id"]) != risposta:
            errori.append(f"{chi}: answered, not stored: {risposta['termine']}")
    if len(risposte) != giri:
        errori.append(f"{chi}: {len(risposte)} answers")
if len(salvate) != 2 * giri:
    errori.append(f"{len(salvate)} terms stored")
for errore in errori[:10]:
    print("FAIL vocabulary:", errore, file=sys.stderr)
print(f"vocabulary: {2 * giri - len(errori)} of {2 * giri} answers stored", file=sys.stderr)
sys.exit(1 if errori else 0)
PY

chiavi() {  # process name, provider: one ai_salva_chiave per round, one answer per line
  for i in $(seq "$giri"); do
    "$bin" ai_salva_chiave "{\"fornitore\":\"$2\",\"chiave\":\"sk-$1-$i\"}" --base-ai "openai=$chiusa" \
      --base-ai "anthropic=$chiusa" --base-ai "google=$chiusa" 2>/dev/null
    echo
  done > "$scratch/chiavi.$1"
}
chiavi A openai & chiavi B anthropic & wait
for chi in A B; do
  risposte="$(grep -c '"collegata":true' "$scratch/chiavi.$chi")"
  [ "$risposte" = "$giri" ] ||
    { echo "FAIL keys $chi: $risposte of $giri saved; $(grep -v -e '"collegata":true' -e '^$' "$scratch/chiavi.$chi" | head -1)" >&2; fail=1; }
done
"$python" "$finto" "$scratch/porta" "$scratch/registro" &
server=$!
for _ in $(seq 100); do [ -s "$scratch/porta" ] && break; sleep 0.1; done
base="http://127.0.0.1:$(cat "$scratch/porta")"
for fornitore in openai anthropic; do
  "$bin" ai_modelli "{\"fornitore\":\"$fornitore\"}" --base-ai "openai=$base" --base-ai "anthropic=$base" \
    --base-ai "google=$chiusa" >/dev/null 2>&1
done
inviate="$("$python" -c 'import json, sys
righe = [json.loads(r) for r in open(sys.argv[1])]
print(" ".join([righe[0].get("authorization"), righe[1].get("x-api-key")]))' "$scratch/registro")"
[ "$inviate" = "Bearer sk-A-$giri sk-B-$giri" ] || { echo "FAIL keys stored: [$inviate]" >&2; fail=1; }
exit $fail
