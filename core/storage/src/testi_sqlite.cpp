/*
 * Maps SQLite result codes to Italian texts through a constant table searched in order. A code is
 * looked up whole first, then by its primary part, and finally reported by number. The message
 * builder starts from that text and appends SQLite's own message only when it differs from the
 * generic text of the code.
 */
#include "testi_sqlite.h"

#include <sqlite3.h>

#include <fmt/format.h>

namespace mirvessa::storage::sqlite {

namespace {

// One table row; `testo` must not be empty, because an empty view is how the search reports a
// missing code.
struct Voce {
  int codice;
  std::string_view testo;
};

// The extended codes that tell the user something their primary code does not, then every
// primary code.
constexpr Voce TESTI[] = {
    {SQLITE_READONLY_DBMOVED, "il file del database è stato spostato o cancellato mentre era aperto"},
    {SQLITE_READONLY_DIRECTORY, "la cartella del database è in sola lettura: non è possibile scriverci"},
    {SQLITE_CANTOPEN_ISDIR, "impossibile aprire il file del database: al suo posto c'è una cartella"},
    {SQLITE_IOERR_NOMEM, "memoria insufficiente"},
    {SQLITE_ERROR, "errore nell'istruzione SQL"},
    {SQLITE_INTERNAL, "errore interno del database"},
    {SQLITE_PERM, "accesso al database negato"},
    {SQLITE_ABORT, "operazione sul database annullata"},
    {SQLITE_BUSY, "il database è occupato da un altro programma: riprova fra poco"},
    {SQLITE_LOCKED, "il database è bloccato da un'altra operazione in corso: riprova fra poco"},
    {SQLITE_NOMEM, "memoria insufficiente"},
    {SQLITE_READONLY, "il database è in sola lettura: non è possibile scriverci"},
    {SQLITE_INTERRUPT, "operazione sul database interrotta"},
    {SQLITE_IOERR, "errore di lettura o scrittura del disco"},
    {SQLITE_CORRUPT, "il file del database è danneggiato"},
    {SQLITE_NOTFOUND, "operazione del database sconosciuta"},
    {SQLITE_FULL, "il disco è pieno: libera spazio e riprova"},
    {SQLITE_CANTOPEN, "impossibile aprire il file del database"},
    {SQLITE_PROTOCOL, "errore nel blocco del file del database"},
    {SQLITE_EMPTY, "il database è vuoto"},
    {SQLITE_SCHEMA, "la struttura del database è cambiata durante l'operazione"},
    {SQLITE_TOOBIG, "dato troppo grande per il database"},
    {SQLITE_CONSTRAINT, "vincolo del database violato"},
    {SQLITE_MISMATCH, "tipo di dato non corrispondente"},
    {SQLITE_MISUSE, "uso scorretto del database"},
    {SQLITE_NOLFS, "il sistema non supporta file così grandi"},
    {SQLITE_AUTH, "autorizzazione negata dal database"},
    {SQLITE_FORMAT, "formato del database non valido"},
    {SQLITE_RANGE, "indice di parametro fuori dai limiti"},
    {SQLITE_NOTADB, "il file non è un database o è danneggiato"},
    {SQLITE_NOTICE, "avviso del database"},
    {SQLITE_WARNING, "avvertimento del database"},
};

// Compares the whole code and does no masking; the caller decides whether to retry with the
// primary code.
std::string_view cerca(int codice) {
  for (const Voce& voce : TESTI) {
    if (voce.codice == codice) return voce.testo;
  }
  return {};
}

}  // namespace

std::string testo_codice(int codice) {
  // The exact code must come first: SQLITE_IOERR_NOMEM has its own row, and masked it would read
  // as a disk error.
  if (const std::string_view esatto = cerca(codice); !esatto.empty()) return std::string(esatto);
  // The low byte is the primary code: SQLITE_IOERR_READ is 266, and 266 & 0xff is 10,
  // SQLITE_IOERR.
  if (const std::string_view primario = cerca(codice & 0xff); !primario.empty()) return std::string(primario);
  // Reached when neither form has a row: 300 masks to 44, which is not listed, and reads "errore
  // del database 300".
  return fmt::format("errore del database {}", codice);
}

std::string testo_italiano(int codice, std::string_view messaggio) {
  std::string testo = testo_codice(codice);
  // SQLite's message for most failures is just its code's own text: nothing to add then.
  if (messaggio.empty() || messaggio == sqlite3_errstr(codice) || messaggio == sqlite3_errstr(codice & 0xff))
    return testo;
  // SQLITE_ERROR with "no such table: x" gives "errore nell'istruzione SQL (no such table: x)",
  // while SQLITE_FULL with "database or disk is full" has already returned the Italian text alone.
  return fmt::format("{} ({})", testo, messaggio);
}

}  // namespace mirvessa::storage::sqlite
