#!/usr/bin/env bash
# mirvessa-invoke end to end: storage in a fresh data directory (key file, then keyring),
# an unknown command, bad usage.
set -u
bin="$1"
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
check storage_status '{"available":true,"key_source":"file-locale","error":null,"warning":null}' 0 "$out" "$rc"
[ "$(stat -c %a "$scratch/dati/nuova")" = 700 ] || { echo "FAIL data directory mode" >&2; fail=1; }
out="$(MIRVESSA_DATA_DIR="$scratch/dati/nuova" "$bin" nessuno '{}' 2>/dev/null)"; rc=$?
check unknown '"Command nessuno not found"' 1 "$out" "$rc"
out="$("$bin" 2>/dev/null)"; rc=$?
check usage '' 2 "$out" "$rc"
out="$("$bin" storage_status '{' 2>/dev/null)"; rc=$?
check bad-json '' 2 "$out" "$rc"

# --help lists the commands of the dispatcher's table with their argument keys.
out="$("$bin" --help 2>/dev/null)"; rc=$?
[ "$rc" = 0 ] || { echo "FAIL --help status $rc" >&2; fail=1; }
for riga in '  load_document path' '  protect_text text, entities, mode' '  list_documents'; do
  printf '%s\n' "$out" | grep -qxF -- "$riga" || { echo "FAIL --help lacks [$riga]" >&2; fail=1; }
done

# --tabella-comandi prints the same table as JSON, with each argument's type and record.
"$bin" --tabella-comandi >"$scratch/tabella.json" 2>/dev/null; rc=$?
[ "$rc" = 0 ] || { echo "FAIL --tabella-comandi status $rc" >&2; fail=1; }
python3 - "$scratch/tabella.json" <<'EOP' || fail=1
import json, sys
tabella = json.load(open(sys.argv[1]))
righe = {riga["nome"]: riga for riga in tabella}
attese = [
    {"nome": "load_document", "esecuzione": "principale", "argomenti": [{"chiave": "path", "tipo": "Testo"}]},
    {"nome": "list_documents", "esecuzione": "principale", "argomenti": []},
    {"nome": "restore_response", "esecuzione": "principale", "argomenti": [
        {"chiave": "responseText", "tipo": "Testo"}, {"chiave": "sessionId", "tipo": "Testo"},
        {"chiave": "mappingCifrato", "tipo": "TestoOpzionale"}]},
    {"nome": "ai_invia", "esecuzione": "asincrona", "argomenti": [
        {"chiave": "richiesta", "tipo": "Record", "record": "struct RichiestaChat"}]},
]
for attesa in attese:
    if righe.get(attesa["nome"]) != attesa:
        print("FAIL --tabella-comandi row %s: %s" % (attesa["nome"], righe.get(attesa["nome"])), file=sys.stderr)
        sys.exit(1)
if len(righe) != len(tabella) or tabella[0]["nome"] != "load_document":
    print("FAIL --tabella-comandi: names repeated or out of the table's order", file=sys.stderr)
    sys.exit(1)
EOP

# Arguments "-" come from standard input: a text of 1 MB with its findings is protected as a
# small one given on the command line.
export MIRVESSA_CHIAVE_SOLO_FILE=1 MIRVESSA_DATA_DIR="$scratch/dati/ingresso"
argomenti() {  # repetitions, filler -> protect_text arguments for that many copies of one paragraph
  python3 -c '
import json, sys
frase, n = "Mario Rossi abita a Roma. " + sys.argv[2], int(sys.argv[1])
entita = []
for i in range(n):
    for valore, categoria, da in (("Mario Rossi", "NomeCompleto", 0), ("Roma", "Citta", 20)):
        inizio = i * len(frase) + da
        entita.append({"id": "e%d%s" % (i, categoria), "category": categoria, "original_value": valore,
                       "start": inizio, "end": inizio + len(valore), "source": "DeterministicRule",
                       "confidence": "High", "deterministically_validated": False,
                       "review_status": "Confirmed", "placeholder": None})
print(json.dumps({"text": frase * n, "entities": entita, "mode": "pseudonymize"}))' "$1" "${2:-}"
}
protetto() {  # JSON answer -> its protected text
  python3 -c 'import json, sys; print(json.loads(sys.stdin.read())["protected_text"])'
}
piccolo="$("$bin" protect_text "$(argomenti 2)" 2>/dev/null | protetto)"
check piccolo '[PERSONA_1] abita a [CITTA_1]. [PERSONA_1] abita a [CITTA_1]. ' 0 "$piccolo" 0
piccolo_ingresso="$(argomenti 2 | "$bin" protect_text - 2>/dev/null | protetto)"
check piccolo-ingresso "$piccolo" 0 "$piccolo_ingresso" 0
riempitivo="$(printf 'la pratica resta aperta. %.0s' $(seq 40))"
argomenti 1000 "$riempitivo" >"$scratch/grande.json"
[ "$(python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["text"]) >= 1000000)' "$scratch/grande.json")" = True ] ||
  { echo "FAIL the large text is under 1 MB" >&2; fail=1; }
"$bin" protect_text - <"$scratch/grande.json" >"$scratch/grande.out" 2>/dev/null; rc=$?
atteso="$(python3 -c 'import sys; print(("[PERSONA_1] abita a [CITTA_1]. " + sys.argv[1]) * 1000)' "$riempitivo")"
check grande-ingresso "$atteso" 0 "$(protetto <"$scratch/grande.out")" "$rc"
unset MIRVESSA_CHIAVE_SOLO_FILE MIRVESSA_DATA_DIR

# The real Secret Service: gnome-keyring unlocked with a non-empty password in a private bus.
mkdir -p "$scratch/casa/.cache" "$scratch/casa/.local/share"
if command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null; then
  out="$(HOME="$scratch/casa" XDG_DATA_HOME="$scratch/casa/.local/share" MIRVESSA_DATA_DIR="$scratch/portachiavi" \
    dbus-run-session -- sh -c 'eval "$(printf prova | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
      "$0" storage_status; rc=$?; [ -n "${GNOME_KEYRING_PID:-}" ] && kill "$GNOME_KEYRING_PID" 2>/dev/null; exit $rc' "$bin" 2>/dev/null)"; rc=$?
  check keychain '{"available":true,"key_source":"keychain","error":null,"warning":null}' 0 "$out" "$rc"
fi
exit $fail
