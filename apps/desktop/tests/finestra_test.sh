#!/usr/bin/env bash
# The window through WebKitWebDriver: the page shows storage_status fetched through "invoke",
# unknown commands and refused addresses reject, navigation stays inside the app, and
# DELETE /session ends the program with status 0. Run under xvfb-run; every process it starts
# is ended by its own pid.
set -u
bin="$1"
scratch="$(mktemp -d)"
port=$(( 20000 + RANDOM % 20000 ))
driver_pid=""
cleanup() {
  [ -n "$driver_pid" ] && kill "$driver_pid" 2>/dev/null && wait "$driver_pid" 2>/dev/null
  [ "$fail" = 0 ] || tail -5 "$scratch/driver.log" >&2; rm -rf "$scratch"
}
fail=0
trap cleanup EXIT

expect() { case "$2" in *"$3"*) ;; *) echo "FAIL $1: [$2] lacks [$3]" >&2; fail=1 ;; esac; }

# The driver starts this wrapper, which records the program's exit status.
cat > "$scratch/avvio.sh" <<EOS
#!/bin/sh
ASAN_OPTIONS=detect_leaks=0 "$bin" "\$@"
echo \$? > "$scratch/esito"
EOS
chmod +x "$scratch/avvio.sh"
export MIRVESSA_DATA_DIR="$scratch/dati" MIRVESSA_CHIAVE_SOLO_FILE=1 XDG_DATA_HOME="$scratch/xdg"

WebKitWebDriver --port="$port" >"$scratch/driver.log" 2>&1 &
driver_pid=$!
base="http://127.0.0.1:$port"
for _ in $(seq 50); do curl -s -m 1 "$base/status" >/dev/null && break; sleep 0.1; done
req() { curl -s -m 15 -X "$1" -H 'Content-Type: application/json' "$base$2" ${3:+-d "$3"}; }

session=$(req POST /session "{\"capabilities\":{\"alwaysMatch\":{\"webkitgtk:browserOptions\":{\"binary\":\"$scratch/avvio.sh\",\"args\":[\"--automation\"]}}}}")
id=$(printf '%s' "$session" | sed -n 's/.*"sessionId":"\([^"]*\)".*/\1/p')
[ -n "$id" ] || { echo "FAIL no session: $session" >&2; fail=1; exit 1; }
s="/session/$id"
async() { req POST "$s/execute/async" "{\"script\":\"const done=arguments[0]; $1\",\"args\":[]}"; }

stato=$(async 'const w=()=>{const t=document.getElementById(\"stato\").textContent; if(t.startsWith(\"{\")) done(t); else setTimeout(w,50)}; w();')
expect page "$stato" '\"available\":true'; expect page-key "$stato" '\"key_source\":\"file-locale\"'
expect page-text "$(req POST "$s/execute/sync" '{"script":"return document.body.innerText","args":[]}')" "non è ancora stata realizzata"
expect unknown "$(async 'mirvessa.invoke(\"nessuno\").then(r=>done(\"ok\"),e=>done(e.message));')" "Command nessuno not found"
for url in 'file:///x' 'ftp://x' 'javascript:alert(1)'; do
  expect "openUrl $url" "$(async "mirvessa.servizio(\\\"openUrl\\\",{url:\\\"$url\\\"}).then(r=>done(\\\"aperto\\\"),e=>done(e.message));")" "Indirizzo non consentito."
done
req POST "$s/execute/sync" '{"script":"location.href=\"https://example.org\"; return 1","args":[]}' >/dev/null
sleep 0.5
expect navigation "$(req GET "$s/url")" '"value":"mirvessa://app/"'

expect delete "$(req DELETE "$s")" '"value":null'
for _ in $(seq 100); do [ -f "$scratch/esito" ] && break; sleep 0.1; done
[ "$(cat "$scratch/esito" 2>/dev/null)" = 0 ] || { echo "FAIL exit status: $(cat "$scratch/esito" 2>/dev/null)" >&2; fail=1; }
exit $fail
