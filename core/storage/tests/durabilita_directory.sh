#!/bin/bash
# After the rename (or link) that puts local.key and preferenze.enc in place, the directory that
# holds them must be fsynced, or a power loss can drop the name of a key already in use.
#
#   durabilita_directory.sh <storage_durabilita driver>
# Exit 77 (skipped) when strace is missing or may not trace here.
set -u
driver=$1
if ! command -v strace >/dev/null 2>&1; then
  echo "strace non installato" >&2
  exit 77
fi
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
if ! strace -f -o /dev/null true 2>/dev/null; then
  echo "strace non può tracciare in questo ambiente" >&2
  exit 77
fi
dati="$lavoro/dati"
traccia="$lavoro/traccia"
# LeakSanitizer cannot run under ptrace; leaks are the gtest binaries' concern.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" MIRVESSA_CHIAVE_SOLO_FILE=1 strace -f -o "$traccia" -e trace=fsync,openat,renameat2,rename,linkat \
  "$driver" "$dati" || { echo "il driver è fallito" >&2; exit 1; }

# Succeeds when, after the call that put $1 in place, the data directory is opened as a
# directory and that descriptor is fsynced.
sincronizzata_dopo() {
  awk -v nome="\"$dati/$1\"" -v cartella="\"$dati\"" '
    !dopo && index($0, nome) && /(renameat2|rename|linkat)\(/ && / = 0$/ { dopo = 1; next }
    dopo && /openat\(/ && index($0, cartella ",") && /O_DIRECTORY/ && / = [0-9]+$/ {
      descrittore = $NF; next
    }
    dopo && descrittore != "" && index($0, "fsync(" descrittore ")") && / = 0$/ { trovato = 1; exit }
    END { exit trovato ? 0 : 1 }' "$traccia"
}

esito=0
for nome in local.key preferenze.enc; do
  if ! sincronizzata_dopo "$nome"; then
    echo "nessun fsync della directory dopo la creazione di $nome" >&2
    esito=1
  fi
done
[ $esito -eq 0 ] || cat "$traccia" >&2
exit $esito
