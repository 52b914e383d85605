#!/usr/bin/env bash
# The real commands through mirvessa-invoke under faults, each in a process of its own:
#  - paths that are no regular file (an endless device, a FIFO without a writer) are answered at
#    once by the intake and by the attestation;
#  - an export killed before its file is in place leaves no copy once the next export to that
#    folder has run;
#  - the audit log's rotation killed at each of its steps: the next record continues the chain and
#    the log reads intact;
#  - a damaged AI keys file is set aside by the commands that change the keys.
# The kills are strace's fault injection; without strace, or where it may not trace, those parts
# are skipped (status 77 when nothing else ran).
# The export's final check runs with the stand-in recogniser of the detection tests.
# Arguments: the tool, the Python interpreter and the stand-in recogniser's script.
set -u
bin="$1" python="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/xdg" MIRVESSA_CHIAVE_SOLO_FILE=1 MIRVESSA_DATA_DIR="$scratch/dati"
export MIRVESSA_NER_PYTHON="$python" MIRVESSA_NER_SCRIPT="$3"
# LeakSanitizer cannot run under ptrace.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
app="$XDG_DATA_HOME/it.mirvessa.Mirvessa"
fail=0
invoca() { timeout 60 "$bin" "$@" 2>/dev/null; }
expect() {  # description, expected, actual
  if [ "$3" != "$2" ]; then
    echo "FAIL $1: got [$3], expected [$2]" >&2
    fail=1
  fi
}
traccia=1
if ! command -v strace >/dev/null 2>&1 || ! strace -o /dev/null true 2>/dev/null; then
  echo "strace assente o senza permesso di tracciare: le parti con i processi uccisi sono saltate" >&2
  traccia=0
fi
# Runs the tool under strace, killed at the `quale`-th call of `chiamata`.
uccisa() {  # syscall, which call, command, arguments...
  local chiamata="$1" quale="$2"
  shift 2
  # In a subshell of its own, whose report of the kill goes nowhere.
  (timeout -s KILL 60 strace -qq -o /dev/null -e trace="$chiamata" -e inject="$chiamata":signal=KILL:when="$quale" \
    "$bin" "$@" || true) >/dev/null 2>&1
}

# --- No regular file: answered at once, whatever the device or FIFO would do. --------------------
mkdir "$scratch/strani"
ln -s /dev/zero "$scratch/strani/zero.txt"
ln -s /dev/urandom "$scratch/strani/casuale.pdf"
mkfifo "$scratch/strani/tubo.txt"
# A reader that did read them would fill the memory: outside the sanitizers' build (whose shadow
# memory needs the whole address space) the run gets 1 GB of it.
limite=()
ldd "$bin" 2>/dev/null | grep -q libasan || limite=(prlimit --as=1000000000)
strano() { timeout -s KILL 20 "${limite[@]}" "$bin" "$@" 2>/dev/null; }
non_aperto='"Non sono riuscito ad aprire questo file. Controlla che non sia protetto da password e che non sia stato spostato o rinominato mentre era aperto."'
for strano in zero.txt casuale.pdf tubo.txt; do
  expect "load_document $strano" "$non_aperto" "$(strano load_document "{\"path\":\"$scratch/strani/$strano\"}")"
  expect "crea_attestazione $strano" '"Non riesco a rileggere il documento per calcolarne l'"'"'impronta."' \
    "$(strano crea_attestazione "{\"percorsoDocumento\":\"$scratch/strani/$strano\",\"percorsoAttestazione\":\"$scratch/strani/a.pdf\",\"formato\":\"pdf\",\"daOcr\":false,\"revisionato\":false,\"entities\":[]}")"
done
[ ! -e "$scratch/strani/a.pdf" ] || { echo "FAIL an attestation was written" >&2; fail=1; }

# --- A damaged AI keys file is set aside, and connecting a provider again works. ----------------
chiusa="http://127.0.0.1:9"
chiave() {  # arguments of ai_salva_chiave
  invoca ai_salva_chiave "$1" --base-ai "openai=$chiusa" --base-ai "anthropic=$chiusa" --base-ai "google=$chiusa"
}
collegate() {  # ai_stato -> the codes of the connected providers
  "$python" -c 'import json, sys
r = json.loads(sys.argv[1])
print(" ".join(p["codice"] for p in r if p["collegata"]) if isinstance(r, list) else r)' "$(invoca ai_stato '{}')"
}
chiave '{"fornitore":"openai","chiave":"sk-vecchia"}' >/dev/null
file_chiavi="$MIRVESSA_DATA_DIR/ai_chiavi.enc"
"$python" -c 'import sys
dati = bytearray(open(sys.argv[1], "rb").read())
dati[len(dati) // 2] ^= 0x01
open(sys.argv[1], "wb").write(bytes(dati))' "$file_chiavi"
danneggiato="$(sha256sum < "$file_chiavi")"
expect damaged-status '"Le chiavi salvate non si leggono: ricollega i fornitori."' "$(invoca ai_stato '{}')"
salvata="$(chiave '{"fornitore":"anthropic","chiave":"sk-nuova"}')"
case "$salvata" in *'"collegata":true'*) ;; *) echo "FAIL ai_salva_chiave on a damaged file: $salvata" >&2; fail=1 ;; esac
expect damaged-kept "$danneggiato" "$(sha256sum < "$file_chiavi.danneggiato")"
expect after-relink anthropic "$(collegate)"
cp "$file_chiavi.danneggiato" "$file_chiavi"
rimossa="$(invoca ai_rimuovi_chiave '{"fornitore":"openai"}')"
case "$rimossa" in '[{"codice":"openai"'*) ;; *) echo "FAIL ai_rimuovi_chiave on a damaged file: $rimossa" >&2; fail=1 ;; esac
expect after-remove "" "$(collegate)"

if [ "$traccia" = 0 ]; then
  [ "$fail" = 0 ] && exit 77
  exit 1
fi

# --- A killed export leaves no copy behind the next one. ----------------------------------------
invoca imposta_politica_rilettura '{"politica":"quando_serve"}' >/dev/null
mkdir "$scratch/uscite"
esporta() {  # file name, then how it runs (a prefix such as "uccisa rename 1", or nothing)
  local nome="$1"
  shift
  "$@" "$bin" export_document \
    "{\"text\":\"$(printf 'Buongiorno a tutti.%.0s ' $(seq 2000))\",\"title\":\"Nota\",\"format\":\"pdf\",\"path\":\"$scratch/uscite/$nome\"}" \
    2>/dev/null
}
corri() { "$@"; }
for passo in linkat rename; do
  uccisa "$passo" 1 export_document "{\"text\":\"Buongiorno a tutti.\",\"title\":\"Nota\",\"format\":\"pdf\",\"path\":\"$scratch/uscite/nota.pdf\"}"
  expect "killed at $passo: no export" "" "$(ls "$scratch/uscite" | grep -v '\.tmp$')"
  expect "next export" null "$(esporta nota.pdf corri)"
  expect "killed at $passo: what is left after the next export" "nota.pdf" "$(ls -A "$scratch/uscite")"
  rm -f "$scratch/uscite/nota.pdf"
done

# --- The audit log's rotation killed at each step. ----------------------------------------------
# A log of four archives and a full current file, every record chained.
registro="$app/registro-audit.jsonl"
rm -rf "$app"
invoca leggi_registro_audit '{}' >/dev/null  # creates the directory and the log's lock file
"$python" - "$registro" <<'PY'
import hashlib, json, sys
corrente = sys.argv[1]
prev, n = "0" * 64, 1
def record():
    global prev, n
    campi = [prev, str(n), "2030-01-01T00:00:00Z", "mapping_creato", "0123456789abcdef", "ok"]
    h = hashlib.sha256("".join(c + "\x1f" for c in campi).encode()).hexdigest()
    riga = json.dumps({"esito": "ok", "evento": "mapping_creato", "hash": h, "mapping": "0123456789abcdef",
                       "n": n, "prev": prev, "ts": "2030-01-01T00:00:00Z"}, separators=(",", ":"))
    prev, n = h, n + 1
    return riga + "\n"
for numero in (4, 3, 2, 1):
    open(f"{corrente}.{numero}", "w").write("".join(record() for _ in range(3)))
testo = ""
while len(testo) < 524288:
    testo += record()
open(corrente, "w").write(testo)
print(n - 1, prev, file=open(corrente + ".atteso", "w"))
PY
read -r ultimo hash_ultimo < "$registro.atteso"
rm "$registro.atteso"
cp -a "$app" "$scratch/modello"
# The order of the rotation's calls, from an untouched run (it changes the policy, which the
# audit records): each step as its position among the calls of its system call.
strace -qq -o "$scratch/rotazione" -e trace=unlink,rename,fsync,openat \
  "$bin" imposta_politica_rilettura '{"politica":"sempre"}' >/dev/null 2>&1
passi="$("$python" - "$scratch/rotazione" "$registro" <<'PY'
import re, sys
righe = open(sys.argv[1]).read().splitlines()
corrente = sys.argv[2]
cartella = corrente.rsplit("/", 1)[0]
def posizione(indice):  # the call on line `indice` -> "<syscall> <position among its calls>"
    chiamata = righe[indice].split("(", 1)[0]
    return f"{chiamata} {sum(1 for r in righe[:indice + 1] if r.startswith(chiamata + '('))}"
def prima(condizione, da=0):
    return next(i for i in range(da, len(righe)) if condizione(righe[i]))
passi = [prima(lambda r: r.startswith(f'unlink("{corrente}.4")'))]
for origine in (".3", ".2", ".1", ""):
    passi.append(prima(lambda r: r.startswith(f'rename("{corrente}{origine}", ')))
ruotato = passi[-1]
creato = prima(lambda r: r.startswith(f'openat(AT_FDCWD, "{corrente}", ') and "O_CREAT" in r, ruotato)
# Between the last rename and the new file, the directory is opened and fsynced.
aperture = [i for i in range(ruotato, creato) if righe[i].startswith(f'openat(AT_FDCWD, "{cartella}", ')
            and "O_DIRECTORY" in righe[i]]
fd = re.search(r"= (\d+)$", righe[aperture[0]]).group(1) if aperture else None
sincronizzata = next((i for i in range(ruotato, creato) if righe[i].startswith(f"fsync({fd})")), None)
if sincronizzata is None:
    print("FAIL rotation: no fsync of the directory before the new current file", file=sys.stderr)
else:
    passi.append(sincronizzata)
passi.append(creato)
print("\n".join(posizione(i) for i in passi))
PY
)"
[ "$(wc -l <<<"$passi")" = 7 ] || { echo "FAIL rotation: steps [$passi]" >&2; fail=1; }
# Each step, and once more the last one with the new current file left empty: the process ended
# between creating it and writing its first line.
while read -r chiamata quale vuoto; do
  [ -n "$quale" ] || continue
  invoca imposta_politica_rilettura '{"politica":"quando_serve"}' >/dev/null  # each run below changes it
  rm -rf "$app"
  cp -a "$scratch/modello" "$app"
  uccisa "$chiamata" "$quale" imposta_politica_rilettura '{"politica":"sempre"}'
  [ -n "$vuoto" ] && : > "$registro"
  invoca imposta_politica_rilettura '{"politica":"quando_serve"}' >/dev/null
  esito="$(invoca leggi_registro_audit '{}' | "$python" -c 'import json, sys
r = json.load(sys.stdin)
ultima = r["righe"][-1]
print(str(r["verifica"]["integra"]).lower(), ultima["n"], ultima["prev"])')"
  expect "rotation killed at $chiamata $quale${vuoto:+ (empty file)}" "true $((ultimo + 1)) $hash_ultimo" "$esito"
done <<<"$passi
$(tail -1 <<<"$passi") vuoto"
exit $fail
