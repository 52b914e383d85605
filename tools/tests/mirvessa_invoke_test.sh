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
check storage_status '{"available":true,"key_source":"file-locale","error":null}' 0 "$out" "$rc"
[ "$(stat -c %a "$scratch/dati/nuova")" = 700 ] || { echo "FAIL data directory mode" >&2; fail=1; }
out="$(MIRVESSA_DATA_DIR="$scratch/dati/nuova" "$bin" nessuno '{}' 2>/dev/null)"; rc=$?
check unknown '"Command nessuno not found"' 1 "$out" "$rc"
out="$("$bin" 2>/dev/null)"; rc=$?
check usage '' 2 "$out" "$rc"
out="$("$bin" storage_status '{' 2>/dev/null)"; rc=$?
check bad-json '' 2 "$out" "$rc"

# The real Secret Service: gnome-keyring unlocked with a non-empty password in a private bus.
mkdir -p "$scratch/casa/.cache" "$scratch/casa/.local/share"
if command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null; then
  out="$(HOME="$scratch/casa" XDG_DATA_HOME="$scratch/casa/.local/share" MIRVESSA_DATA_DIR="$scratch/portachiavi" \
    dbus-run-session -- sh -c 'eval "$(printf prova | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
      "$0" storage_status; rc=$?; [ -n "${GNOME_KEYRING_PID:-}" ] && kill "$GNOME_KEYRING_PID" 2>/dev/null; exit $rc' "$bin" 2>/dev/null)"; rc=$?
  check keychain '{"available":true,"key_source":"keychain","error":null}' 0 "$out" "$rc"
fi
exit $fail
