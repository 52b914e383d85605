#!/usr/bin/env bash
# Faults of the document store, each command a run of its own: a well-formed key that is not the
# archive's, one stored document damaged among intact ones, and a database file with a damaged
# page. The damage is made by overwriting bytes of the database file.
set -u
bin="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/xdg" MIRVESSA_CHIAVE_SOLO_FILE=1
fail=0
expect() {  # description, expected, actual
  if [ "$3" != "$2" ]; then
    echo "FAIL $1: got [$3], expected [$2]" >&2
    fail=1
  fi
}
campo() {  # JSON text, key -> the key's value (a string as it is, anything else as JSON)
  python3 -c 'import json, sys
v = json.loads(sys.argv[1])[sys.argv[2]]
print(v if isinstance(v, str) else json.dumps(v))' "$1" "$2"
}
ids() {  # list_documents answer -> its ids, comma-separated (an error as it came)
  python3 -c 'import json, sys
v = json.loads(sys.argv[1])
print(",".join(d["id"] for d in v) if isinstance(v, list) else v)' "$1"
}
documento() {  # id, name, modified, original text -> save_document arguments
  printf '{"doc":{"id":"%s","nome":"%s","stato":"InRevisione","creato_il":"2025-01-01T00:00:00Z","modificato_il":"%s","lingua_analisi":"it","dizionari":[],"num_pagine":1,"pagine_stimate":false,"testo_originale":"%s","testo_protetto":null,"risposta_ai":null,"testo_ripristinato":null,"entita_json":null,"mapping_json":null,"esito_leak_json":null}}' "$1" "$2" "$3" "$4"
}
righe() {  # database -> rows of documento
  python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT COUNT(*) FROM documento").fetchone()[0])' "$1"
}
impronta() {  # files -> one digest of their contents
  cat "$@" | sha256sum | cut -d' ' -f1
}
non_disponibile='"Archivio locale non disponibile."'

# --- a wrong well-formed key ----------------------------------------------------------------------
export MIRVESSA_DATA_DIR="$scratch/chiave"
"$bin" save_document "$(documento d1 Primo 2025-01-02T00:00:00Z 'Mario Rossi')" >/dev/null 2>&1
"$bin" save_document "$(documento d2 Secondo 2025-01-03T00:00:00Z 'Anna Bianchi')" >/dev/null 2>&1
cp "$MIRVESSA_DATA_DIR/local.key" "$scratch/chiave-giusta"
python3 -c 'import base64, os; print(base64.b64encode(os.urandom(32)).decode(), end="")' >"$MIRVESSA_DATA_DIR/local.key"
prima="$(impronta "$MIRVESSA_DATA_DIR/documenti.db")"

stato="$("$bin" storage_status 2>/dev/null)"
expect wrong-key-available false "$(campo "$stato" available)"
expect wrong-key-source file-locale "$(campo "$stato" key_source)"
expect wrong-key-error "Errore di cifratura: la chiave locale non corrisponde a quella dell'archivio dei documenti, che resta chiuso e non viene modificato. Ripristina la chiave con cui l'archivio è stato creato, oppure sposta altrove documenti.db per cominciarne uno nuovo" "$(campo "$stato" error)"
expect wrong-key-save "$non_disponibile" "$("$bin" save_document "$(documento d3 Terzo 2025-01-04T00:00:00Z x)" 2>/dev/null)"
expect wrong-key-list "$non_disponibile" "$("$bin" list_documents 2>/dev/null)"
# Nothing else is encrypted under the refused key either.
protetto="$("$bin" protect_text '{"text":"Mario Rossi","entities":[{"id":"e1","category":"NomeCompleto","original_value":"Mario Rossi","start":0,"end":11,"source":"DeterministicRule","confidence":"High","deterministically_validated":false,"review_status":"Confirmed","placeholder":null}],"mode":"pseudonymize"}' 2>/dev/null)"
expect wrong-key-protect '"Chiave locale non disponibile: il mapping non potrebbe essere ripristinato dopo la chiusura."' "$protetto"
expect wrong-key-vocabulary '"Chiave locale non disponibile."' "$("$bin" add_vocabulary_term '{"voce":{"termine":"Progetto Aurora","alias":[],"categoria":"Azienda","lingua":"it","priorita":0,"parola_intera":true,"provenienza":"Manuale"}}' 2>/dev/null)"
[ -e "$MIRVESSA_DATA_DIR/vocabolario.enc" ] && { echo "FAIL wrong-key: a vocabulary was written" >&2; fail=1; }
expect wrong-key-rows 2 "$(righe "$MIRVESSA_DATA_DIR/documenti.db")"
expect wrong-key-file "$prima" "$(impronta "$MIRVESSA_DATA_DIR/documenti.db")"

cp "$scratch/chiave-giusta" "$MIRVESSA_DATA_DIR/local.key"
expect right-key-list d2,d1 "$(ids "$("$bin" list_documents 2>/dev/null)")"

# A store written before the check value existed: its first open with a key that reads none of its
# documents is refused and binds nothing; the right key then opens it and binds it.
python3 -c 'import sqlite3, sys
c = sqlite3.connect(sys.argv[1]); c.execute("DELETE FROM impostazione WHERE chiave = ?", ("verifica_chiave",)); c.commit()' \
  "$MIRVESSA_DATA_DIR/documenti.db"
python3 -c 'import base64, os; print(base64.b64encode(os.urandom(32)).decode(), end="")' >"$MIRVESSA_DATA_DIR/local.key"
expect old-store-wrong-key false "$(campo "$("$bin" storage_status 2>/dev/null)" available)"
cp "$scratch/chiave-giusta" "$MIRVESSA_DATA_DIR/local.key"
expect old-store-right-key d2,d1 "$(ids "$("$bin" list_documents 2>/dev/null)")"
python3 -c 'import base64, os; print(base64.b64encode(os.urandom(32)).decode(), end="")' >"$MIRVESSA_DATA_DIR/local.key"
expect old-store-bound false "$(campo "$("$bin" storage_status 2>/dev/null)" available)"

# --- one damaged document among intact ones ---------------------------------------------------------
export MIRVESSA_DATA_DIR="$scratch/riga"
lungo="$(printf 'Mario Rossi abita a Roma. %.0s' $(seq 20))"
for n in 1 2 3; do
  "$bin" save_document "$(documento d$n Doc$n 2025-01-0${n}T00:00:00Z "$lungo")" >/dev/null 2>&1
done
# 40 bytes in the middle of d2's encrypted text, overwritten with other Base64 characters.
python3 -c 'import sqlite3, sys
db = sys.argv[1]
c = sqlite3.connect(db)
testo = c.execute("SELECT testo_originale_cifrato FROM documento WHERE id = ?", ("d2",)).fetchone()[0].encode()
c.close()
dati = open(db, "rb").read()
inizio = dati.index(testo) + len(testo) // 2 - 20
with open(db, "r+b") as f:
    f.seek(inizio)
    f.write(b"A" * 40 if dati[inizio:inizio + 40] != b"A" * 40 else b"B" * 40)' "$MIRVESSA_DATA_DIR/documenti.db"
elenco="$("$bin" list_documents 2>"$scratch/errore")"; rc=$?
expect damaged-row-status 0 "$rc"
expect damaged-row-list d3,d1 "$(ids "$elenco")"
grep -qxF "Un documento salvato non si legge e non compare nell'elenco: «d2» (modificato il 2025-01-02T00:00:00Z): Errore di cifratura: Decrittazione fallita" "$scratch/errore" || {
  echo "FAIL damaged-row: no warning line naming d2: $(cat "$scratch/errore")" >&2; fail=1; }
expect damaged-row-open '"Errore di cifratura: lettura del documento: Errore di cifratura: Decrittazione fallita"' \
  "$("$bin" open_stored_document '{"id":"d2"}' 2>/dev/null)"
expect intact-row-open d1 "$(campo "$("$bin" open_stored_document '{"id":"d1"}' 2>/dev/null)" id)"

# --- a damaged page ---------------------------------------------------------------------------------
# The first overflow page of a long document points to a page the file does not have: a listing
# meets it, while a new row goes to sound pages.
export MIRVESSA_DATA_DIR="$scratch/pagina"
"$bin" save_document "$(documento lungo Lungo 2025-01-02T00:00:00Z "$(printf 'x%.0s' $(seq 20000))")" >/dev/null 2>&1
"$bin" save_document "$(documento breve Breve 2025-01-03T00:00:00Z corto)" >/dev/null 2>&1
python3 -c 'import sqlite3, sys
db = sys.argv[1]
c = sqlite3.connect(db)
pagina = c.execute("SELECT min(pageno) FROM dbstat WHERE name = ? AND pagetype = ?", ("documento", "overflow")).fetchone()[0]
dimensione = c.execute("PRAGMA page_size").fetchone()[0]
c.close()
with open(db, "r+b") as f:
    f.seek((pagina - 1) * dimensione)
    f.write((99999).to_bytes(4, "big"))' "$MIRVESSA_DATA_DIR/documenti.db"
prima="$(impronta "$MIRVESSA_DATA_DIR/documenti.db")"
stato="$("$bin" storage_status 2>/dev/null)"
expect damaged-page-available false "$(campo "$stato" available)"
case "$(campo "$stato" error)" in
  "Errore nel database: l'archivio è danneggiato e non viene più usato in questa esecuzione, perché nulla vi sia scritto: "*) ;;
  *) echo "FAIL damaged-page-error: $(campo "$stato" error)" >&2; fail=1 ;;
esac
expect damaged-page-save "$non_disponibile" "$("$bin" save_document "$(documento nuovo Nuovo 2025-01-04T00:00:00Z x)" 2>/dev/null)"
expect damaged-page-delete "$non_disponibile" "$("$bin" delete_stored_document '{"id":"breve"}' 2>/dev/null)"
expect damaged-page-file "$prima" "$(impronta "$MIRVESSA_DATA_DIR/documenti.db")"
exit $fail
