#!/bin/bash
# An export file is written beside its target, fsynced, renamed over it, and then the directory
# is fsynced, or a power loss can leave the old name, or none, after the export reported success.
#
#   durabilita_directory.sh <scrivi driver>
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
bersaglio="$lavoro/uscita.txt"
traccia="$lavoro/traccia"
echo "contenuto di prima" >"$bersaglio"
# LeakSanitizer cannot run under ptrace; leaks are the gtest binaries' concern.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -o "$traccia" \
  -e trace=fsync,openat,renameat2,rename,linkat,close "$driver" testo "$bersaglio" ||
  { echo "il driver è fallito" >&2; exit 1; }

# The new file is opened unnamed in the target's directory (or, where the file system has no
# unnamed files, exclusively under a temporary name) and fsynced, then renamed over the target
# (an unnamed file first gets a temporary name by linkat); after the rename the directory is
# opened as a directory and that descriptor is fsynced.
awk -v bersaglio="\"$bersaglio\"" -v cartella="\"$lavoro\"" -v temporaneo="\"$lavoro/.uscita.txt." '
  fase == 0 && /openat\(/ && ((/O_EXCL/ && index($0, temporaneo)) || (/O_TMPFILE/ && index($0, cartella ","))) &&
      / = [0-9]+$/ {
    file = $NF; fase = 1; next
  }
  fase == 1 && index($0, "fsync(" file ")") && / = 0$/ { fase = 2; next }
  fase == 2 && /(renameat2|rename)\(/ && index($0, ", " bersaglio) && / = 0$/ { fase = 3; next }
  fase == 3 && /openat\(/ && index($0, cartella ",") && /O_DIRECTORY/ && / = [0-9]+$/ {
    cartella_aperta = $NF; fase = 4; next
  }
  fase == 4 && index($0, "fsync(" cartella_aperta ")") && / = 0$/ { fase = 5; exit }
  END { exit fase == 5 ? 0 : 1 }' "$traccia"
esito=$?
if [ $esito -ne 0 ]; then
  echo "manca un passo: file temporaneo, fsync, rename sul bersaglio, fsync della directory" >&2
  cat "$traccia" >&2
fi
[ "$(cat "$bersaglio")" = "prova di scrittura" ] || { echo "il bersaglio non ha il contenuto nuovo" >&2; esito=1; }
[ "$(ls -A "$lavoro" | grep -c '\.tmp$')" -eq 0 ] || { echo "file temporaneo rimasto" >&2; esito=1; }
exit $esito
