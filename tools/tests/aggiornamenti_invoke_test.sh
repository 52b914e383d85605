#!/usr/bin/env bash
# Updates and the organisation logo end to end through the invoke tool, against a loopback
# server started here: the defaults of a build that names no address, an accepted manifest whose
# sequence is then remembered, the download, and the brand's logo.
set -u
bin="$1"
scratch="$(mktemp -d)"
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/xdg" MIRVESSA_CHIAVE_SOLO_FILE=1 MIRVESSA_DATA_DIR="$scratch/dati"
fail=0
expect() {  # description, expected, actual
  if [ "$3" != "$2" ]; then
    echo "FAIL $1: got [$3], expected [$2]" >&2
    fail=1
  fi
}

expect default-check '{"disponibile":false,"versione":"","note":"","dimensione":0,"motivo":"rete non raggiungibile: indirizzo degli aggiornamenti non configurato"}' "$("$bin" controlla_aggiornamenti 2>/dev/null)"
expect default-logo null "$("$bin" logo_marchio 2>/dev/null)"
expect default-brand null "$("$bin" leggi_marchio 2>/dev/null)"

# Hexadecimal text to bytes and back, with nothing beyond coreutils and python3.
da_hex() { python3 -c 'import sys; sys.stdout.buffer.write(bytes.fromhex(sys.stdin.read()))'; }
in_hex() { od -An -v -tx1 | tr -d ' \n'; }

# A test signing key (its seed is the bytes 01..20) and the signed manifest of "abc".
mkdir -p "$scratch/www/api/v1/brands/a"
printf '302e020100300506032b657004220420%s' "$(seq -f '%02g' 1 32 | tr -d '\n')" | da_hex |
  openssl pkey -inform DER -out "$scratch/chiave.pem" 2>/dev/null
pubblica="$(openssl pkey -in "$scratch/chiave.pem" -pubout -outform DER 2>/dev/null | tail -c 32 | in_hex)"
printf 'abc' > "$scratch/www/p.deb"
python3 - "$scratch/www/api/v1/brands/a/logo" <<'PY'
import struct, sys, zlib
def blocco(tipo, dati):
    return struct.pack(">I", len(dati)) + tipo + dati + struct.pack(">I", zlib.crc32(tipo + dati) & 0xFFFFFFFF)
png = (b"\x89PNG\r\n\x1a\n" + blocco(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
       + blocco(b"IDAT", zlib.compress(b"\x00\x10\x20\x30")) + blocco(b"IEND", b""))
open(sys.argv[1], "wb").write(png)
PY
porta="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
base="http://127.0.0.1:$porta"
impronta="$(sha256sum "$scratch/www/p.deb" | cut -d' ' -f1)"
manifest="{\"sequenza\":12,\"emesso_il\":\"\",\"scade_il\":0,\"id_chiave\":\"\",\"versione\":\"0.6.0\",\"canale\":\"stabile\",\"piattaforma\":\"linux-x86_64\",\"url\":\"$base/p.deb\",\"impronta\":\"$impronta\",\"dimensione\":3,\"note\":\"n\",\"revocate\":[]}"
{ printf 'mirvessa-aggiornamenti-v1\0'; printf '%s' "$manifest"; } > "$scratch/firmati"
firma="$(openssl pkeyutl -sign -rawin -inkey "$scratch/chiave.pem" -in "$scratch/firmati" 2>/dev/null | in_hex)"
printf '{"manifest":%s,"firma":"%s"}' "$manifest" "$firma" > "$scratch/www/stabile.json"
(cd "$scratch/www" && exec python3 -m http.server --bind 127.0.0.1 "$porta" >/dev/null 2>&1) &
server_pid=$!
for _ in $(seq 50); do curl -s -o /dev/null "$base/p.deb" && break; sleep 0.1; done

opzioni=(--manifest-aggiornamenti "$base/stabile.json" --chiave-aggiornamenti-fidata "$pubblica")
expect check '{"disponibile":true,"versione":"0.6.0","note":"n","dimensione":3,"motivo":""}' "$("$bin" controlla_aggiornamenti "${opzioni[@]}" 2>/dev/null)"
expect replay '{"disponibile":false,"versione":"","note":"","dimensione":0,"motivo":"L'"'"'aggiornamento proposto ha numero 12, ma ne è già stato accettato uno con numero 12. Non viene installato: potrebbe essere un annuncio vecchio riproposto, che non contiene le revoche decise nel frattempo."}' "$("$bin" controlla_aggiornamenti "${opzioni[@]}" 2>/dev/null)"
expect download "\"$XDG_DATA_HOME/it.mirvessa.Mirvessa/aggiornamenti/p.deb\"" "$("$bin" scarica_aggiornamento "${opzioni[@]}" 2>/dev/null)"
expect package abc "$(cat "$XDG_DATA_HOME/it.mirvessa.Mirvessa/aggiornamenti/p.deb" 2>/dev/null)"
# Without the test key the built-in one does not recognise the signature.
uscita="$("$bin" controlla_aggiornamenti --manifest-aggiornamenti "$base/stabile.json" 2>/dev/null)"
case "$uscita" in
  *'"motivo":"La firma dell'"'"'aggiornamento non è valida'*) ;;
  *) echo "FAIL unsigned: [$uscita]" >&2; fail=1 ;;
esac

marchio=(--marchio '{"id":"a","name":"Studio Alfa","color":"#A1B2C3"}' --base-marchi "$base")
expect brand '{"name":"Studio Alfa","color":"#A1B2C3"}' "$("$bin" leggi_marchio "${marchio[@]}" 2>/dev/null)"
uscita="$("$bin" logo_marchio "${marchio[@]}" 2>/dev/null)"
case "$uscita" in
  '"data:image/png;base64,'*) ;;
  *) echo "FAIL logo: [$uscita]" >&2; fail=1 ;;
esac
exit $fail
