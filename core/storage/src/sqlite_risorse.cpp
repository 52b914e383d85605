/*
 * Wraps the SQLite C calls that prepare, bind, step and read statements, turning failures into
 * values that carry Italian text. A statement is prepared, bound, then stepped to its end or row
 * by row, and the column readers work on the current row. Connection errors pass through one place
 * that reads the connection's last error, so the text must be taken before another call on that
 * connection replaces it. Reports of a damaged file are also kept in a process-wide list guarded
 * by a mutex, keyed by connection, until that connection is forgotten.
 */
#include "sqlite_risorse.h"

#include <mutex>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "shared_types/errore.h"
#include "shared_types/utf8.h"
#include "testi_sqlite.h"

namespace mirvessa::storage::sqlite {
namespace {

std::string_view nome_tipo(int tipo) {
  switch (tipo) {
    case SQLITE_INTEGER:
      return "INTEGER";
    case SQLITE_FLOAT:
      return "REAL";
    case SQLITE_TEXT:
      return "TEXT";
    case SQLITE_BLOB:
      return "BLOB";
    default:
      return "NULL";
  }
}

ErroreSqlite tipo_non_valido(sqlite3_stmt* riga, int indice, int tipo) {
  // SQLite gives a null name when it runs out of memory, hence the "?" fallback below.
  const char* nome = sqlite3_column_name(riga, indice);
  return ErroreSqlite::sqlite(fmt::format("tipo di colonna non valido {} all'indice {} ({})", nome_tipo(tipo),
                                          indice, nome != nullptr ? nome : "?"));
}

// The connections whose file SQLite reported damaged, each with the text of the first report.
struct Danni {
  // Guards `note`, which all connections share, whatever thread they are used from.
  std::mutex mutex;
  std::vector<std::pair<sqlite3*, std::string>> note;
};

Danni& danni() {
  // Built once and never destroyed: a store may close its connection while the program exits.
  static Danni& registro = *new Danni();
  return registro;
}

// Called by every failing helper while the failure is still the connection's last error.
void nota_se_danneggiato(sqlite3* connessione, std::string_view testo) {
  if (connessione == nullptr) return;
  // The low byte is the primary code, so extended forms count too: SQLITE_CORRUPT_VTAB is 267, and
  // 267 & 0xff is 11, SQLITE_CORRUPT.
  const int codice = sqlite3_errcode(connessione) & 0xff;
  if (codice != SQLITE_CORRUPT && codice != SQLITE_NOTADB) return;
  Danni& registro = danni();
  std::lock_guard blocco(registro.mutex);
  for (const auto& [annotata, testo_annotato] : registro.note) {
    // The first report stays; later ones on the same connection are dropped, so a connection has
    // at most one note.
    if (annotata == connessione) return;
  }
  registro.note.emplace_back(connessione, std::string(testo));
}

}  // namespace

std::string testo_errore(sqlite3* connessione) {
  // SQLite leaves the connection null when it cannot allocate one, so a null pointer reads as out
  // of memory.
  if (connessione == nullptr) return testo_codice(SQLITE_NOMEM);
  std::string testo = testo_italiano(sqlite3_extended_errcode(connessione), sqlite3_errmsg(connessione));
  nota_se_danneggiato(connessione, testo);
  return testo;
}

std::optional<std::string> danno(sqlite3* connessione) {
  Danni& registro = danni();
  std::lock_guard blocco(registro.mutex);
  for (const auto& [annotata, testo] : registro.note) {
    // The text is copied while the lock is held, so the caller's string does not depend on the
    // list.
    if (annotata == connessione) return testo;
  }
  return std::nullopt;
}

// Needed at closing because notes are keyed by address: a new connection allocated at the same
// address would otherwise inherit the old damage.
void dimentica(sqlite3* connessione) {
  Danni& registro = danni();
  std::lock_guard blocco(registro.mutex);
  std::erase_if(registro.note, [connessione](const auto& nota) { return nota.first == connessione; });
}

std::expected<Statement, std::string> prepara(sqlite3* connessione, std::string_view sql) {
  sqlite3_stmt* grezzo = nullptr;
  const int esito =
      sqlite3_prepare_v2(connessione, sql.data(), static_cast<int>(sql.size()), &grezzo, nullptr);
  // Takes ownership before the result is checked, so every return path finalizes the statement;
  // the pointer is null after a failure.
  Statement statement(grezzo);
  if (esito != SQLITE_OK) return std::unexpected(testo_errore(connessione));
  // SQLite reports success with a null statement when the text holds only blanks or comments, so
  // this case needs its own check.
  if (!statement) invariante_violata("istruzione SQL vuota");
  return statement;
}

std::expected<void, std::string> lega_testo(sqlite3_stmt* statement, int indice, std::string_view testo) {
  // SQLite keeps a NULL data pointer as NULL even with length 0; an empty text must stay text.
  const char* dati = testo.data() != nullptr ? testo.data() : "";
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so `testo` need not outlive it.
  // The explicit length keeps any embedded NUL.
  if (sqlite3_bind_text64(statement, indice, dati, testo.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
      SQLITE_OK) {
    return std::unexpected(testo_errore(sqlite3_db_handle(statement)));
  }
  return {};
}

std::expected<void, std::string> lega_intero(sqlite3_stmt* statement, int indice, std::int64_t valore) {
  if (sqlite3_bind_int64(statement, indice, valore) != SQLITE_OK) {
    return std::unexpected(testo_errore(sqlite3_db_handle(statement)));
  }
  return {};
}

// The result views the string inside `testo` without copying it: the optional must stay alive and
// unchanged until the value is bound.
Parametro testo_o_null(const std::optional<std::string>& testo) {
  if (testo) return std::string_view(*testo);
  return std::monostate{};
}

std::expected<void, std::string> lega(sqlite3_stmt* statement, std::span<const Parametro> valori) {
  for (std::size_t i = 0; i < valori.size(); ++i) {
    // SQLite numbers parameters from 1, so valori[0] goes to ?1.
    const int indice = static_cast<int>(i + 1);
    // Starts as a success, which is what remains when the NULL branch below binds without error.
    std::expected<void, std::string> legato;
    if (const auto* testo = std::get_if<std::string_view>(&valori[i])) {
      legato = lega_testo(statement, indice, *testo);
    } else if (const auto* intero = std::get_if<std::int64_t>(&valori[i])) {
      legato = lega_intero(statement, indice, *intero);
    } else if (sqlite3_bind_null(statement, indice) != SQLITE_OK) {
      legato = std::unexpected(testo_errore(sqlite3_db_handle(statement)));
    }
    // Stops at the first failure; the values bound before it stay on the statement.
    if (!legato) return legato;
  }
  return {};
}

std::expected<void, std::string> esegui_con(sqlite3* connessione, std::string_view sql,
                                            std::span<const Parametro> valori) {
  auto statement = prepara(connessione, sql);
  if (!statement) return std::unexpected(std::move(statement.error()));
  if (auto legato = lega(statement->get(), valori); !legato) return legato;
  // The error text is already an owned string when `statement` is finalized on return.
  return completa(statement->get());
}

std::expected<Passo, std::string> avanza(sqlite3_stmt* statement) {
  switch (sqlite3_step(statement)) {
    case SQLITE_ROW:
      return Passo::Riga;
    case SQLITE_DONE:
      return Passo::Fine;
    // Everything else is a failure here, SQLITE_BUSY included: no step is retried.
    default:
      return std::unexpected(testo_errore(sqlite3_db_handle(statement)));
  }
}

std::expected<void, std::string> completa(sqlite3_stmt* statement) {
  while (true) {
    // A statement that yields rows has not finished at the first one, so stepping goes on until
    // SQLITE_DONE.
    auto passo = avanza(statement);
    if (!passo) return std::unexpected(std::move(passo.error()));
    if (*passo == Passo::Fine) return {};
  }
}

std::expected<void, std::string> esegui(sqlite3* connessione, const char* sql) {
  char* messaggio = nullptr;
  if (sqlite3_exec(connessione, sql, nullptr, nullptr, &messaggio) != SQLITE_OK) {
    // sqlite3_exec may fail without giving a message; the connection's last error is used then.
    std::string testo = messaggio != nullptr
                            ? testo_italiano(sqlite3_extended_errcode(connessione), messaggio)
                            : testo_errore(connessione);
    // The message was allocated by SQLite and must go back to it; a null pointer is accepted.
    sqlite3_free(messaggio);
    // Needed for the branch that used `messaggio`, which has noted nothing yet; after testo_errore
    // the repeated note is ignored.
    nota_se_danneggiato(connessione, testo);
    return std::unexpected(std::move(testo));
  }
  return {};
}

std::expected<std::optional<std::string>, ErroreSqlite> colonna_testo_opzionale(sqlite3_stmt* riga,
                                                                                int indice) {
  // The type is read first because sqlite3_column_text may convert the value, after which the
  // reported type is undefined.
  const int tipo = sqlite3_column_type(riga, indice);
  if (tipo == SQLITE_NULL) return std::nullopt;
  if (tipo != SQLITE_TEXT) return std::unexpected(tipo_non_valido(riga, indice, tipo));
  const auto* dati = reinterpret_cast<const char*>(sqlite3_column_text(riga, indice));
  // Asked after the text, so that it is the length of the UTF-8 form; it also keeps embedded NULs.
  const int lunghezza = sqlite3_column_bytes(riga, indice);
  std::string testo(dati != nullptr ? dati : "", static_cast<std::size_t>(lunghezza));
  if (const auto errato = utf8::primo_byte_non_valido(testo)) {
    const char* nome = sqlite3_column_name(riga, indice);
    return std::unexpected(ErroreSqlite::conversione_riga(
        fmt::format("testo non UTF-8 nella colonna {} dal byte {}", nome != nullptr ? nome : "?", *errato)));
  }
  return testo;
}

std::expected<std::string, ErroreSqlite> colonna_testo(sqlite3_stmt* riga, int indice) {
  // Ruling out NULL here means a successful read below always holds a string, which makes the
  // double dereference valid.
  if (sqlite3_column_type(riga, indice) == SQLITE_NULL) {
    return std::unexpected(tipo_non_valido(riga, indice, SQLITE_NULL));
  }
  auto testo = colonna_testo_opzionale(riga, indice);
  if (!testo) return std::unexpected(std::move(testo.error()));
  return std::move(**testo);
}

std::expected<std::optional<std::int64_t>, ErroreSqlite> colonna_intero_opzionale(sqlite3_stmt* riga,
                                                                                  int indice) {
  const int tipo = sqlite3_column_type(riga, indice);
  if (tipo == SQLITE_NULL) return std::nullopt;
  // No conversion is attempted: a REAL 3.0 or a TEXT "3" is an error, not 3.
  if (tipo != SQLITE_INTEGER) return std::unexpected(tipo_non_valido(riga, indice, tipo));
  return sqlite3_column_int64(riga, indice);
}

std::expected<std::int64_t, ErroreSqlite> colonna_intero(sqlite3_stmt* riga, int indice) {
  const int tipo = sqlite3_column_type(riga, indice);
  // NULL is not SQLITE_INTEGER, so it fails here too and is named in the message.
  if (tipo != SQLITE_INTEGER) return std::unexpected(tipo_non_valido(riga, indice, tipo));
  return sqlite3_column_int64(riga, indice);
}

StorageError err_db(std::string_view contesto, std::string_view testo) {
  return StorageError::database(fmt::format("{}: {}", contesto, testo));
}

}  // namespace mirvessa::storage::sqlite
