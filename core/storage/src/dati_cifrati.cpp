/*
 * Answers one yes-or-no question in two stages: it queries the database read-only for a row, then,
 * if that finds none, scans the directory's own entries for encrypted files. Errors travel as a
 * true result instead of being reported, so a caller cannot tell found data from a failed check.
 */
#include "dati_cifrati.h"

#include <sqlite3.h>

#include <memory>
#include <string_view>
#include <system_error>

namespace mirvessa::storage::interno {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view FILE_DATABASE = "documenti.db";
constexpr std::string_view ESTENSIONE_CIFRATA = ".enc";

struct ChiudiDatabase {
  void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
};
struct FinalizzaIstruzione {
  void operator()(sqlite3_stmt* istruzione) const { sqlite3_finalize(istruzione); }
};

bool documenti_presenti(const fs::path& database_percorso) {
  sqlite3* aperto = nullptr;
  const int esito_apertura =
      sqlite3_open_v2(database_percorso.c_str(), &aperto, SQLITE_OPEN_READONLY, nullptr);
  // Takes ownership before the result is checked, since SQLite usually hands back a handle that
  // needs closing even when opening fails.
  std::unique_ptr<sqlite3, ChiudiDatabase> database(aperto);
  if (esito_apertura != SQLITE_OK) return true;

  // The query is fixed: nothing from outside goes into it.
  constexpr std::string_view INTERROGAZIONE = "SELECT EXISTS (SELECT 1 FROM documento)";
  sqlite3_stmt* preparata = nullptr;
  const int esito_preparazione = sqlite3_prepare_v2(
      database.get(), INTERROGAZIONE.data(), static_cast<int>(INTERROGAZIONE.size()), &preparata, nullptr);
  std::unique_ptr<sqlite3_stmt, FinalizzaIstruzione> istruzione(preparata);
  if (esito_preparazione != SQLITE_OK) {
    // A database in which the store never created its table holds no document.
    const std::string_view messaggio = sqlite3_errmsg(database.get());
    // Both the code and the message must match; a busy or corrupt database gives another code and
    // counts as holding data.
    return !(esito_preparazione == SQLITE_ERROR && messaggio.starts_with("no such table"));
  }
  if (sqlite3_step(istruzione.get()) != SQLITE_ROW) return true;
  return sqlite3_column_int(istruzione.get(), 0) != 0;
}

}  // namespace

bool dati_cifrati_presenti(const fs::path& directory_dati) {
  std::error_code errore;
  const fs::path database = directory_dati / FILE_DATABASE;
  if (fs::exists(database, errore)) {
    if (documenti_presenti(database)) return true;
  } else if (errore) {
    // exists() also returns false when the lookup itself fails; only errore separates that from a
    // plain absence.
    return true;
  }

  fs::directory_iterator voce(directory_dati, errore);
  if (errore) return errore != std::errc::no_such_file_or_directory && errore != std::errc::not_a_directory;
  for (const fs::directory_iterator fine; voce != fine; voce.increment(errore)) {
    const std::string nome = voce->path().filename().native();
    // The strict size comparison skips a file named just ".enc", while "a.enc" counts.
    if (nome.size() > ESTENSIONE_CIFRATA.size() && nome.ends_with(ESTENSIONE_CIFRATA)) return true;
  }
  // A failed increment also ends the loop, so an incomplete scan yields true.
  return static_cast<bool>(errore);
}

}  // namespace mirvessa::storage::interno
