#!/usr/bin/env bash
# The attestation end to end through the invoke tool: the two files, the same identity across
# runs, the refusals, and the organisation logo taken from the cache for the brand of the run.
set -u
bin="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/xdg" MIRVESSA_CHIAVE_SOLO_FILE=1 MIRVESSA_DATA_DIR="$scratch/dati"
campo() {  # JSON text, key path (a.b) -> the value as the JSON reader sees it
  python3 -c 'import json, sys
v = json.loads(sys.argv[1])
for k in sys.argv[2].split("."): v = v[k]
print(json.dumps(v, ensure_ascii=False))' "$1" "$2"
}
fail=0
expect() {  # description, expected, actual
  if [ "$3" != "$2" ]; then
    echo "FAIL $1: got [$3], expected [$2]" >&2
    fail=1
  fi
}

printf 'Contratto tra le parti.\n' > "$scratch/contratto.txt"
entita='[{"id":"a","category":"CodiceFiscale","original_value":"x","start":0,"end":1,"source":"DeterministicRule","confidence":"High","deterministically_validated":true,"review_status":"Pending","placeholder":null},{"id":"b","category":"CodiceFiscale","original_value":"x","start":2,"end":3,"source":"DeterministicRule","confidence":"High","deterministically_validated":true,"review_status":"Pending","placeholder":null},{"id":"c","category":"Email","original_value":"x","start":4,"end":5,"source":"DeterministicRule","confidence":"High","deterministically_validated":false,"review_status":"Pending","placeholder":null}]'
argomenti() {  # readable path, format
  echo "{\"percorsoDocumento\":\"$scratch/contratto.txt\",\"percorsoAttestazione\":\"$1\",\"formato\":\"$2\",\"daOcr\":false,\"revisionato\":false,\"entities\":$entita}"
}

uscita="$("$bin" crea_attestazione "$(argomenti "$scratch/att.pdf" pdf)" 2>/dev/null)"
expect create-status 0 "$?"
expect data-path "\"$scratch/att.json\"" "$uscita"
record="$(cat "$scratch/att.json")"
expect fingerprint "\"$(sha256sum "$scratch/contratto.txt" | cut -d' ' -f1)\"" "$(campo "$record" contenuto.impronta_documento)"
testo="$(pdftotext "$scratch/att.pdf" - 2>/dev/null)"
for riga in "Codice fiscale | 2 | 2" "Indirizzo email | 1 | 0" "Totale | 3 | 2"; do
  grep -qF "$riga" <<<"$testo" || { echo "FAIL pdf text: no line [$riga]" >&2; fail=1; }
done

"$bin" crea_attestazione "$(argomenti "$scratch/bis.docx" docx)" >/dev/null 2>&1
expect second-status 0 "$?"
bis="$(cat "$scratch/bis.json")"
expect same-identity "$(campo "$record" contenuto.installazione)" "$(campo "$bis" contenuto.installazione)"
expect same-public-key "$(campo "$record" chiave_pubblica)" "$(campo "$bis" chiave_pubblica)"

uscita="$("$bin" crea_attestazione "$(argomenti "$scratch/x.pdf" PDF)" 2>/dev/null)"
expect format-status 1 "$?"
expect format '"Formato non riconosciuto: PDF"' "$uscita"

touch "$scratch/file-normale"
uscita="$(MIRVESSA_DATA_DIR="$scratch/file-normale" "$bin" crea_attestazione "$(argomenti "$scratch/y.pdf" pdf)" 2>/dev/null)"
expect no-store-status 1 "$?"
expect no-store '"L'"'"'archivio locale non è disponibile: senza, l'"'"'attestazione non può essere firmata."' "$uscita"
[ -e "$scratch/y.pdf" ] && { echo "FAIL no-store: a file was written" >&2; fail=1; }

# A 600 x 120 PNG cached for brand "a".
python3 - "$MIRVESSA_DATA_DIR/logo-marchio.json" <<'PY'
import base64, json, struct, sys, zlib
w, h = 600, 120
def blocco(tipo, dati):
    return struct.pack(">I", len(dati)) + tipo + dati + struct.pack(">I", zlib.crc32(tipo + dati) & 0xFFFFFFFF)
righe = b"".join(b"\x00" + b"\x20\x40\x80" * w for _ in range(h))
png = (b"\x89PNG\r\n\x1a\n" + blocco(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
       + blocco(b"IDAT", zlib.compress(righe)) + blocco(b"IEND", b""))
with open(sys.argv[1], "w") as f:
    json.dump({"id_marchio": "a", "etag": None, "tipo": "image/png", "base64": base64.b64encode(png).decode()}, f)
PY
"$bin" crea_attestazione "$(argomenti "$scratch/logo.pdf" pdf)" --marchio '{"id":"a","name":"Studio Alfa","color":null}' >/dev/null 2>&1
expect brand-status 0 "$?"
grep -aq '/Width 600 /Height 120' "$scratch/logo.pdf" || { echo "FAIL brand: no 600x120 image" >&2; fail=1; }
grep -aq '/Subtype /Image' "$scratch/att.pdf" && { echo "FAIL no brand: an image without a brand" >&2; fail=1; }

"$bin" crea_attestazione "$(argomenti "$scratch/z.pdf" pdf)" --marchio '{"id":"a/b","name":"x","color":null}' >/dev/null 2>&1
expect bad-brand-status 2 "$?"
exit $fail
