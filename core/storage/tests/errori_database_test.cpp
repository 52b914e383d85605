// The database's failures reach the user as Italian texts: a full disk, a file moved away while
// open, a database another program holds, a damaged file.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "archivio_temporaneo.h"
#include "testi_sqlite.h"

namespace mirvessa::storage {
namespace {

using prova::documento_completo;

// The text of `opera`'s error, run in a child whose files may not grow past `limite` bytes (a disk
// that fills up at that size); "riuscita" when it succeeds.
std::string in_un_figlio_con_limite(rlim_t limite, const std::function<std::string()>& opera) {
  int canale[2];
  if (::pipe(canale) != 0) return "pipe non riuscita";
  const pid_t figlio = ::fork();
  if (figlio == 0) {
    ::close(canale[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit massimo{limite, limite};
    ::setrlimit(RLIMIT_FSIZE, &massimo);
    const std::string testo = opera();
    (void)!::write(canale[1], testo.data(), testo.size());
    ::_exit(0);
  }
  ::close(canale[1]);
  std::string letto;
  char blocco[512];
  for (ssize_t n; (n = ::read(canale[0], blocco, sizeof blocco)) > 0;) letto.append(blocco, n);
  ::close(canale[0]);
  int stato = 0;
  ::waitpid(figlio, &stato, 0);
  return letto;
}

template <typename T>
std::string testo_di(const std::expected<T, StorageError>& esito) {
  return esito ? "riuscita" : esito.error().testo();
}

class ErroriDatabase : public prova::ArchivioTemporaneo {};

TEST_F(ErroriDatabase, DiscoPienoInItaliano) {
  StoredDocument grande = documento_completo("grande");
  grande.testo_originale = std::string(1 << 20, 'x');
  const rlim_t dimensione = std::filesystem::file_size(percorso_);
  struct Caso {
    const char* nome;
    std::function<std::string()> opera;
    std::string atteso;
  } casi[] = {
      {"salvataggio", [&] { return testo_di(archivio().salva(grande)); },
       "Errore nel database: Salvataggio documento fallito: il disco è pieno: libera spazio e riprova"},
      {"politica di rilettura",
       [&] { return testo_di(archivio().imposta_politica_rilettura(PoliticaRilettura::QuandoServe)); },
       "Errore nel database: salvataggio politica di rilettura fallito: il disco è pieno: libera spazio e "
       "riprova"},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(in_un_figlio_con_limite(dimensione + 600, caso.opera), caso.atteso);
  }
}

TEST_F(ErroriDatabase, FileSpostatoEDatabaseOccupatoInItaliano) {
  // Another program holds the write lock for longer than the store waits.
  sqlite3* altra = nullptr;
  ASSERT_EQ(sqlite3_open(percorso_.c_str(), &altra), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(altra, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(testo_di(archivio().salva(documento_completo("d"))),
            "Errore nel database: Salvataggio documento fallito: il database è occupato da un altro programma: "
            "riprova fra poco");
  sqlite3_close(altra);

  std::filesystem::rename(percorso_, cartella_ / "altrove.db");
  EXPECT_EQ(testo_di(archivio().salva(documento_completo("d"))),
            "Errore nel database: Salvataggio documento fallito: il file del database è stato spostato o "
            "cancellato mentre era aperto");
}

TEST(TestiSqlite, OgniCodiceHaUnTestoItaliano) {
  struct Caso {
    int codice;
    const char* messaggio;
    const char* atteso;
  } casi[] = {
      {SQLITE_FULL, "database or disk is full", "il disco è pieno: libera spazio e riprova"},
      {SQLITE_READONLY, "attempt to write a readonly database",
       "il database è in sola lettura: non è possibile scriverci"},
      {SQLITE_BUSY, "database is locked", "il database è occupato da un altro programma: riprova fra poco"},
      {SQLITE_LOCKED, "database table is locked",
       "il database è bloccato da un'altra operazione in corso: riprova fra poco"},
      {SQLITE_CORRUPT, "database disk image is malformed", "il file del database è danneggiato"},
      {SQLITE_NOTADB, "file is not a database", "il file non è un database o è danneggiato"},
      // An extended code the table does not name reads as its primary one.
      {SQLITE_IOERR_WRITE, "disk I/O error", "errore di lettura o scrittura del disco"},
      {SQLITE_CANTOPEN, "unable to open database file", "impossibile aprire il file del database"},
      // A message that says more than the code keeps its detail after the Italian text.
      {SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: documento.id",
       "vincolo del database violato (UNIQUE constraint failed: documento.id)"},
      {SQLITE_ERROR, "no such table: documento", "errore nell'istruzione SQL (no such table: documento)"},
      {0x7f0, "", "errore del database 2032"},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(sqlite::testo_italiano(caso.codice, caso.messaggio), caso.atteso) << caso.messaggio;
  }
}

}  // namespace
}  // namespace mirvessa::storage
