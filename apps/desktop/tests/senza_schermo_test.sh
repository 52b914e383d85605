#!/usr/bin/env bash
# The program started outside a graphical session: one Italian line on standard error that says it
# needs one and how to start it there, and status 101; with no display named, and with one named
# that nothing answers on. Nothing is created in the home, the XDG folders or the data directory:
# a key made by such a start would decide where the key lives for every later one.
set -u
bin="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail=0
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/xdg" MIRVESSA_DATA_DIR="$scratch/dati" \
  MIRVESSA_CHIAVE_SOLO_FILE=1 NO_AT_BRIDGE=1 ASAN_OPTIONS=detect_leaks=0
comune="impossibile avviare la finestra: Mirvessa ha bisogno di una sessione grafica, "
rimedio="Avvialo da un terminale aperto nel desktop, con l'utente che vi ha fatto l'accesso («su -» e un accesso ssh senza inoltro dello schermo non passano lo schermo della sessione)."
# One case per line: the environment's display variables, then the cause the line names.
while IFS='|' read -r ambiente causa; do
  errori=$(env -u DISPLAY -u WAYLAND_DISPLAY $ambiente "$bin" 2>&1 >/dev/null)
  esito=$?
  [ "$esito" = 101 ] || { echo "FAIL [$ambiente]: status $esito" >&2; fail=1; }
  atteso="$comune$causa. $rimedio"
  [ "$(printf '%s\n' "$errori" | tail -n 1)" = "$atteso" ] ||
    { printf 'FAIL [%s]:\n  [%s]\nexpected\n  [%s]\n' "$ambiente" "$errori" "$atteso" >&2; fail=1; }
  creati=$(find "$scratch" -mindepth 1 -print)
  [ -z "$creati" ] || { printf 'FAIL [%s]: created\n%s\n' "$ambiente" "$creati" >&2; fail=1; rm -rf "${scratch:?}"/*; }
done <<'EOC'
|ma nessuno schermo è indicato (DISPLAY e WAYLAND_DISPLAY non sono impostati)
DISPLAY=|ma nessuno schermo è indicato (DISPLAY e WAYLAND_DISPLAY non sono impostati)
DISPLAY=:4242|ma lo schermo «:4242» (DISPLAY) non risponde
EOC
exit $fail
