// Owners and small helpers over the SQLite C API, shared by the document store and its
// settings. Statements are prepared on every call: nothing is cached on the connection.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <sqlite3.h>

#include "crypto/crypto.h"
#include "storage/document_store.h"
#include "storage/storage_error.h"

namespace mirvessa::storage::sqlite {

struct FinalizzaStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizzaStatement>;

// The connection's last error as Italian text (testi_sqlite.h), SQLite's own message after it in
// parentheses when it adds anything; memory's text when there is no connection.
std::string testo_errore(sqlite3* connessione);

std::expected<Statement, std::string> prepara(sqlite3* connessione, std::string_view sql);

// Bind helpers: each gives the connection's error text on failure. Text is copied by SQLite.
std::expected<void, std::string> lega_testo(sqlite3_stmt* statement, int indice, std::string_view testo);
std::expected<void, std::string> lega_intero(sqlite3_stmt* statement, int indice, std::int64_t valore);

// A bound value: NULL, text or integer.
using Parametro = std::variant<std::monostate, std::string_view, std::int64_t>;
Parametro testo_o_null(const std::optional<std::string>& testo);

// Binds the values to ?1, ?2, ... in order.
std::expected<void, std::string> lega(sqlite3_stmt* statement, std::span<const Parametro> valori);

// Prepares `sql`, binds the values and steps it to its end (rows ignored).
std::expected<void, std::string> esegui_con(sqlite3* connessione, std::string_view sql,
                                            std::span<const Parametro> valori);

// Steps a statement that returns no rows to its end.
std::expected<void, std::string> completa(sqlite3_stmt* statement);

// Runs fixed SQL text (no parameters) to its end, rows ignored.
std::expected<void, std::string> esegui(sqlite3* connessione, const char* sql);

enum class Passo : std::uint8_t { Riga, Fine };
std::expected<Passo, std::string> avanza(sqlite3_stmt* statement);

// Strict column readers: a column of another type (NULL included, unless optional) fails with
// a description of the mismatch, as a binding does; text must be valid UTF-8.
std::expected<std::string, ErroreSqlite> colonna_testo(sqlite3_stmt* riga, int indice);
std::expected<std::optional<std::string>, ErroreSqlite> colonna_testo_opzionale(sqlite3_stmt* riga,
                                                                                int indice);
std::expected<std::int64_t, ErroreSqlite> colonna_intero(sqlite3_stmt* riga, int indice);
std::expected<std::optional<std::int64_t>, ErroreSqlite> colonna_intero_opzionale(sqlite3_stmt* riga,
                                                                                  int indice);

// "<contesto>: <testo>" as a Database error.
StorageError err_db(std::string_view contesto, std::string_view testo);

// Rolls back unless committed, so that a failure anywhere inside leaves nothing written. It is
// begun IMMEDIATE: the write lock is taken before the first read, so what the transaction reads
// and decides on cannot be changed by another connection before it writes.
class Transazione {
 public:
  explicit Transazione(sqlite3* connessione) : connessione_(connessione) {}
  Transazione(const Transazione&) = delete;
  Transazione& operator=(const Transazione&) = delete;
  ~Transazione() {
    if (aperta_) (void)esegui(connessione_, "ROLLBACK");
  }

  std::expected<void, std::string> inizia() {
    auto fatto = esegui(connessione_, "BEGIN IMMEDIATE");
    aperta_ = fatto.has_value();
    return fatto;
  }
  std::expected<void, std::string> conferma() {
    auto fatto = esegui(connessione_, "COMMIT");
    if (fatto) aperta_ = false;
    return fatto;
  }

 private:
  sqlite3* connessione_;
  bool aperta_ = false;
};

// --- a damaged file ----------------------------------------------------------------------------
// Every helper above that fails with an error of SQLite's notes its connection when the code is
// SQLITE_CORRUPT or SQLITE_NOTADB, with the error's text. The note is kept beside the connection rather than
// in the error values, so that the store learns its file is damaged whichever statement met it, even after a
// rollback has cleared the connection's last error.

// The text of the first damage noted on the connection, or nothing.
std::optional<std::string> danno(sqlite3* connessione);
// Forgets the connection's note; called when the connection is closed.
void dimentica(sqlite3* connessione);

}  // namespace mirvessa::storage::sqlite

namespace mirvessa::storage {

// Creates the settings and log tables when missing and records the default retention policy in
// a store that holds no documents and no choice yet. Run by DocumentStore::apri inside the
// transaction that opens the store.
std::expected<void, StorageError> inizializza(sqlite3* connessione);

// The settings table `impostazione` (its layout and keys: retention.cpp). Reading gives nothing
// when the key has no row; every failure is the text of testo_errore.
std::expected<std::optional<std::string>, std::string> leggi_impostazione(sqlite3* connessione,
                                                                          std::string_view chiave);
std::expected<void, std::string> scrivi_impostazione(sqlite3* connessione, std::string_view chiave,
                                                     std::string_view valore);

// The key of the setting that holds the store's key check value.
inline constexpr std::string_view CHIAVE_VERIFICA = "verifica_chiave";

// One row of the sixteen `documento` columns, in table order, into a document.
std::expected<StoredDocument, ErroreSqlite> leggi_documento_da_row(sqlite3_stmt* riga,
                                                                   const crypto::Chiave& chiave);

// decifra_stringa of the store under a given key.
std::expected<std::string, StorageError> decifra_con_chiave(const crypto::Chiave& chiave,
                                                            std::string_view testo);

}  // namespace mirvessa::storage
