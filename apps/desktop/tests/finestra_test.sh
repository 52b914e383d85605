#!/usr/bin/env bash
# The window through WebKitWebDriver: the built page opens with its title and first heading and
# shows the storage state fetched through "invoke", under its content-security policy; unknown
# commands and refused addresses reject, navigation stays inside the app, the desktop services
# (dialogs answered by the test build's dialog hook, addresses and folders opened by a stand-in
# desktop handler, files shown by a stand-in file manager, the clipboard) answer the page, and
# DELETE /session ends the program with status 0; a second start on the same data opens no
# window. Run under xvfb-run; it runs itself again on a private session bus, and every process it
# starts is ended by its own pid.
set -u
bin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${FINESTRA_CARTELLA:-}" ]; then
  scratch="$(mktemp -d)"
  # No activatable services: nothing outside the test can answer on this bus.
  cat > "$scratch/bus.conf" <<'EOC'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
EOC
  FINESTRA_CARTELLA="$scratch" dbus-run-session --config-file="$scratch/bus.conf" -- "$0" "$@"
  esito=$?
  rm -rf "$scratch"
  exit $esito
fi
scratch="$FINESTRA_CARTELLA"
port=$(( 20000 + RANDOM % 20000 ))
driver_pid=""
fm_pid=""
fail=0
cleanup() {
  [ -n "$fm_pid" ] && kill "$fm_pid" 2>/dev/null && wait "$fm_pid" 2>/dev/null
  [ -n "$driver_pid" ] && kill "$driver_pid" 2>/dev/null && wait "$driver_pid" 2>/dev/null
  [ "$fail" = 0 ] || tail -${FINESTRA_RIGHE_LOG:-5} "$scratch/driver.log" >&2
}
trap cleanup EXIT

expect() { case "$2" in *"$3"*) ;; *) echo "FAIL $1: [$2] lacks [$3]" >&2; fail=1 ;; esac; }
# Waits up to 5 s for file $1 to hold a line with $2.
attendi_riga() { for _ in $(seq 50); do grep -qF -- "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done; return 1; }

# The driver starts this wrapper, which records the program's exit status.
cat > "$scratch/avvio.sh" <<EOS
#!/bin/sh
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 "$bin" "\$@"
echo \$? > "$scratch/esito"
EOS
chmod +x "$scratch/avvio.sh"

# The desktop's default handler for folders, web and mail addresses: records what it is given.
mkdir -p "$scratch/xdg/applications" "$scratch/config" "$scratch/dialoghi" "$scratch/documenti"
printf '#!/bin/sh\necho "$1" >> "%s/aperti"\n' "$scratch" > "$scratch/apri.sh"
chmod +x "$scratch/apri.sh"
cat > "$scratch/xdg/applications/prova-apri.desktop" <<EOS
[Desktop Entry]
Type=Application
Name=Prova
Exec=$scratch/apri.sh %u
MimeType=inode/directory;x-scheme-handler/https;x-scheme-handler/mailto;
EOS
cat > "$scratch/config/mimeapps.list" <<EOS
[Default Applications]
inode/directory=prova-apri.desktop
x-scheme-handler/https=prova-apri.desktop
x-scheme-handler/mailto=prova-apri.desktop
EOS
doc="$scratch/documenti"
echo uno > "$doc/a.txt"; echo due > "$doc/b.txt"; echo "a;b" > "$doc/dati.CSV"

export MIRVESSA_DATA_DIR="$scratch/dati" MIRVESSA_CHIAVE_SOLO_FILE=1 XDG_DATA_HOME="$scratch/xdg" \
  XDG_CONFIG_HOME="$scratch/config" XDG_DATA_DIRS="$scratch/xdg:/usr/local/share:/usr/share" \
  MIRVESSA_PROVA_DIALOGHI="$scratch/dialoghi" GTK_USE_PORTAL=0 NO_AT_BRIDGE=1 LANGUAGE=C GSETTINGS_BACKEND=memory

WebKitWebDriver --port="$port" >"$scratch/driver.log" 2>&1 &
driver_pid=$!
base="http://127.0.0.1:$port"
for _ in $(seq 50); do curl -s -m 1 "$base/status" >/dev/null && break; sleep 0.1; done
req() { curl -s -m 60 -X "$1" -H 'Content-Type: application/json' "$base$2" ${3:+-d "$3"}; }
valore() { /usr/bin/python3 -c 'import json,sys; v=json.load(sys.stdin).get("value"); print(v if isinstance(v,str) else json.dumps(v))'; }

session=$(req POST /session "{\"capabilities\":{\"alwaysMatch\":{\"webkitgtk:browserOptions\":{\"binary\":\"$scratch/avvio.sh\",\"args\":[\"--automation\"]}}}}")
id=$(printf '%s' "$session" | sed -n 's/.*"sessionId":"\([^"]*\)".*/\1/p')
[ -n "$id" ] || { echo "FAIL no session: $session" >&2; fail=1; exit 1; }
s="/session/$id"
# Runs a script that ends by calling done(result); prints the result.
async() {
  req POST "$s/execute/async" "$(/usr/bin/python3 -c 'import json,sys; print(json.dumps({"script":"const done=arguments[0]; "+sys.argv[1],"args":[]}))' "$1")" | valore
}
# One shell service call: its JSON result, or "errore: " and the rejection's text.
servizio() { async "window.webkit.messageHandlers.servizi.postMessage({cmd:'$1', args:$2}).then(r=>done(JSON.stringify(r)), e=>done('errore: '+e.message));"; }
invoca() { async "window.webkit.messageHandlers.invoke.postMessage({cmd:'$1', args:$2}).then(r=>done(JSON.stringify(r)), e=>done('errore: '+e.message));"; }
# The answers the dialog hook gives to the next dialogs, one line each.
risposte() { printf '%b' "$1" > "$scratch/dialoghi/risposte"; }
ultimo_visto() { tail -n "${1:-1}" "$scratch/dialoghi/visti" 2>/dev/null; }

expect title "$(req GET "$s/title")" '"value":"Mirvessa"'
# A second start on the same data opens no window on it: it says so, on standard error and, with
# a display, in a message window (a dialog of its own), and ends.
gia_aperto="Mirvessa è già aperto su questi dati: usa la finestra già aperta."
secondo=$(env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 timeout 20 "$bin" 2>&1 >/dev/null)
esito_secondo=$?
[ "$esito_secondo" = 0 ] || { echo "FAIL second start without a display: status $esito_secondo" >&2; fail=1; }
expect "second start" "$secondo" "$gia_aperto"
ASAN_OPTIONS=detect_leaks=0 "$bin" 2>"$scratch/secondo.log" >/dev/null &
secondo_pid=$!
attendi_riga "$scratch/secondo.log" "$gia_aperto" || { echo "FAIL second start: no message" >&2; fail=1; }
finestre_del_secondo() {  # the types of the second start's typed windows, one per line
  xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) ".*/\1/p' | while read -r finestra; do
    xprop -id "$finestra" _NET_WM_PID 2>/dev/null | grep -q "= $secondo_pid\$" &&
      xprop -id "$finestra" _NET_WM_WINDOW_TYPE 2>/dev/null | sed -n 's/.*(ATOM) = //p'
  done | sort -u
}
# Where the X tools are at hand, its only window is the message's dialog.
if command -v xwininfo >/dev/null && command -v xprop >/dev/null; then
  for _ in $(seq 50); do [ -n "$(finestre_del_secondo)" ] && break; sleep 0.1; done
  [ "$(finestre_del_secondo)" = _NET_WM_WINDOW_TYPE_DIALOG ] ||
    { echo "FAIL second start's windows: [$(finestre_del_secondo)]" >&2; fail=1; }
fi
kill "$secondo_pid" 2>/dev/null; wait "$secondo_pid" 2>/dev/null
# A first start opens the tutorial by itself (right after the first render), inside the frame
# with the tagline.
expect heading "$(async 'const w=()=>{const h=document.querySelector(".tutorial h1"); if(h) done(h.textContent); else setTimeout(w,50)}; w();')" "Come funziona"
expect page-text "$(req POST "$s/execute/sync" '{"script":"return document.body.innerText","args":[]}')" "Protegge i dati personali prima di inviarli a un sistema AI"
expect storage "$(invoca storage_status '{}')" '"key_source":"file-locale"'
expect unknown "$(invoca nessuno '{}')" "errore: Command nessuno not found"
# The policy: no connection leaves the program's origin; an image given as a data: address shows.
expect policy "$(async 'document.addEventListener("securitypolicyviolation", e=>done(e.effectiveDirective), {once:true}); fetch("https://example.org/").catch(()=>{});')" "connect-src"
expect data-image "$(async 'const i=new Image(); i.onload=()=>done(String(i.naturalWidth)); i.onerror=()=>done("errore"); i.src="data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==";')" "1"
# Every file of the page comes from the program's own origin: the logo, the Inter typeface.
expect logo "$(async 'const i=document.querySelector("img"); const w=()=>i.complete?done(i.src+" "+i.naturalWidth):setTimeout(w,50); w();')" "/assets/logo-"
expect logo-size "$(async 'done(String(document.querySelector("img").naturalWidth));')" "512"
# The first screen, for whoever looks at a failed run (FINESTRA_SCHERMATA names where it goes).
req GET "$s/screenshot" | /usr/bin/python3 -c 'import base64,json,sys; open(sys.argv[1],"wb").write(base64.b64decode(json.load(sys.stdin)["value"]))' "${FINESTRA_SCHERMATA:-$scratch/schermata.png}"
expect fonts "$(async 'document.fonts.ready.then(()=>done([...document.fonts].filter(f=>f.status==="loaded").map(f=>f.family).join(",")));')" "Inter"

# Addresses: refused schemes never reach the handler; allowed ones arrive with the scheme in lower case.
for url in 'file:///x' 'ftp://x' 'javascript:alert(1)' 'FILE:///x'; do
  expect "openUrl $url" "$(servizio openUrl "{url:'$url'}")" "errore: Indirizzo non consentito."
done
expect "openUrl https" "$(servizio openUrl "{url:'HTTPS://example.org/Pagina'}")" "null"
expect "openUrl mailto" "$(servizio openUrl "{url:'mailto:a@b.it'}")" "null"
attendi_riga "$scratch/aperti" "mailto:a@b.it" || fail=1
expect "openUrl handler" "$(cat "$scratch/aperti" 2>/dev/null)" "https://example.org/Pagina"
grep -qiE 'file|ftp|javascript' "$scratch/aperti" && { echo "FAIL a refused address reached the handler" >&2; fail=1; }

# Dialogs, each answered by the hook as the line given to it says.
risposte "accetta\t$doc/b.txt\t$doc/a.txt\n"
expect "open multiple" "$(servizio dialogOpen "{multiple:true, filters:[{name:'Testi', extensions:['txt']}, {name:'PDF', extensions:['pdf']}]}")" "[\"$doc/a.txt\",\"$doc/b.txt\"]"
expect "open multiple dialog" "$(ultimo_visto)" $'file\tazione=apri\ttitolo=Apri\tmultipla=1\tsovrascrittura=0'
expect "open filters" "$(ultimo_visto)" $'filtri=Testi,PDF'
risposte "accetta\t$doc/a.txt\n"
expect "open one" "$(servizio dialogOpen '{}')" "[\"$doc/a.txt\"]"
# Extensions match in any case.
risposte "accetta\t$doc/dati.CSV\n"
expect "open upper case" "$(servizio dialogOpen "{filters:[{name:'Tabelle', extensions:['csv']}]}")" "[\"$doc/dati.CSV\"]"
expect "open one dialog" "$(ultimo_visto)" $'multipla=0'
risposte "accetta\t$doc\n"
expect "open folder" "$(servizio dialogOpen '{directory:true}')" "[\"$doc\"]"
expect "open folder dialog" "$(ultimo_visto)" $'azione=cartella'
risposte "annulla\n"
expect "open cancelled" "$(servizio dialogOpen '{}')" "null"
risposte "accetta\n"
expect "save default" "$(servizio dialogSave "{defaultPath:'$doc/nuovo.pdf', filters:[{name:'PDF', extensions:['pdf']}]}")" "\"$doc/nuovo.pdf\""
expect "save dialog" "$(ultimo_visto)" $'file\tazione=salva\ttitolo=Salva\tmultipla=0\tsovrascrittura=1\tcartella='"$doc"$'\tnome=nuovo.pdf\tfiltri=PDF'
# An existing file: the chooser asks before replacing it.
risposte "accetta\naccetta\n"
expect "save existing" "$(servizio dialogSave "{defaultPath:'$doc/a.txt'}")" "\"$doc/a.txt\""
expect "save asks to replace" "$(ultimo_visto)" $'messaggio\ttipo=domanda\ttesto='
expect "save asks about the file" "$(ultimo_visto)" "a.txt"
risposte "annulla\n"
expect "save cancelled" "$(servizio dialogSave '{}')" "null"
risposte "accetta\n"
expect "message" "$(servizio dialogMessage "{title:'Titolo', message:'Il testo'}")" "null"
expect "message dialog" "$(ultimo_visto)" $'messaggio\ttipo=informazione\ttesto=Titolo\tsecondario=Il testo'
risposte "accetta\n"
expect "confirm yes" "$(servizio dialogConfirm "{title:'Sicuro?', message:'Davvero'}")" "true"
expect "confirm dialog" "$(ultimo_visto)" $'messaggio\ttipo=domanda\ttesto=Sicuro?\tsecondario=Davvero'
risposte "annulla\n"
expect "confirm no" "$(servizio dialogConfirm "{title:'Sicuro?', message:'Davvero'}")" "false"

# Showing a file: without a file manager on the bus its folder is opened; with one, it is asked.
expect "reveal relative" "$(servizio revealFile "{path:'a.txt'}")" "errore: Percorso non valido."
expect "reveal without file manager" "$(servizio revealFile "{path:'$doc/a.txt'}")" "null"
attendi_riga "$scratch/aperti" "$doc" || { echo "FAIL the folder was not opened" >&2; fail=1; }
/usr/bin/python3 "$here/file_manager_finto.py" "$scratch/mostrati" &
fm_pid=$!
for _ in $(seq 50); do [ -f "$scratch/mostrati.pronto" ] && break; sleep 0.1; done
aperti_prima=$(wc -l < "$scratch/aperti")
expect "reveal" "$(servizio revealFile "{path:'$doc/b.txt'}")" "null"
expect "reveal file manager" "$(cat "$scratch/mostrati" 2>/dev/null)" "ShowItems file://$doc/b.txt"
[ "$(wc -l < "$scratch/aperti")" = "$aperti_prima" ] || { echo "FAIL the folder was opened as well" >&2; fail=1; }

# The clipboard: the test build's hook records each text.
expect clipboard "$(servizio clipboardWriteText "{text:'Mario Rossi → [NOME_1]'}")" "null"
expect clipboard-text "$(cat "$scratch/dialoghi/appunti" 2>/dev/null)" "Mario Rossi → [NOME_1]"
expect clipboard-missing "$(servizio clipboardWriteText '{}')" "errore: Testo da copiare mancante."
expect unknown-service "$(servizio webviewToggleDevtools '{}')" "errore: Servizio webviewToggleDevtools non disponibile"

req POST "$s/execute/sync" '{"script":"location.href=\"https://example.org\"; return 1","args":[]}' >/dev/null
sleep 0.5
expect navigation "$(req GET "$s/url")" '"value":"mirvessa://app/"'

expect delete "$(req DELETE "$s")" '"value":null'
for _ in $(seq 100); do [ -f "$scratch/esito" ] && break; sleep 0.1; done
[ "$(cat "$scratch/esito" 2>/dev/null)" = 0 ] || { echo "FAIL exit status: $(cat "$scratch/esito" 2>/dev/null)" >&2; fail=1; }
# The web view keeps its storage in the data directory, never where XDG_DATA_HOME points.
[ ! -e "$scratch/xdg/mirvessa" ] || { echo "FAIL the web view wrote under XDG_DATA_HOME" >&2; fail=1; }
exit $fail
