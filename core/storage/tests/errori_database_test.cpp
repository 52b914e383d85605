// The database's failures reach the user as Italian texts: a full disk, a file moved away while
// open, a database another program holds, a damaged file.
#include <fcntl.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "archivio_temporaneo.h"
#include "testi_sqlite.h"

namespace mirvessa::storage {
namespace {

using prova::documento_completo;

// Run in a child with a file system of its own mounted on `cartella` (a mount namespace, inside
// a user namespace when the test does not run as root), `size` bytes large: a new store is made
// there, the rest of the space is filled, and the text of `opera`'s error on that store comes back
// ("riuscita" when it succeeds). Empty when the system lets no namespace be made.
std::string su_disco_pieno(const std::filesystem::path& cartella,
                           const std::function<std::string(DocumentStore&)>& opera) {
  std::filesystem::create_directories(cartella);
  int canale[2];
  if (::pipe(canale) != 0) return "pipe non riuscita";
  const pid_t figlio = ::fork();
  if (figlio == 0) {
    ::close(canale[0]);
    const auto rispondi = [&](const std::string& testo) {
      (void)!::write(canale[1], testo.data(), testo.size());
      ::_exit(0);
    };
    const uid_t utente = ::geteuid();
    const gid_t gruppo = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) rispondi("");
      const auto scrivi = [](const char* file, const std::string& testo) {
        const int fd = ::open(file, O_WRONLY);
        return fd >= 0 && ::write(fd, testo.data(), testo.size()) == static_cast<ssize_t>(testo.size()) &&
               ::close(fd) == 0;
      };
      if (!scrivi("/proc/self/setgroups", "deny") ||
          !scrivi("/proc/self/uid_map", fmt::format("{} {} 1", utente, utente)) ||
          !scrivi("/proc/self/gid_map", fmt::format("{} {} 1", gruppo, gruppo)))
        rispondi("");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", cartella.c_str(), "tmpfs", 0, "size=256k") != 0)
      rispondi("");
    auto store = DocumentStore::apri(cartella / "documenti.db", crypto::generate_key());
    if (!store) rispondi("apertura: " + store.error().testo());
    {
      const int riempitivo = ::open((cartella / "riempitivo").c_str(), O_WRONLY | O_CREAT, 0600);
      const std::string blocco(4096, 'r');
      while (::write(riempitivo, blocco.data(), blocco.size()) > 0) {
      }
      while (::write(riempitivo, blocco.data(), 1) > 0) {
      }
      ::close(riempitivo);
    }
    rispondi(opera(*store));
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
  struct Caso {
    const char* nome;
    std::function<std::string(DocumentStore&)> opera;
    std::string atteso;
  } casi[] = {
      {"salvataggio", [&](DocumentStore& store) { return testo_di(store.salva(grande)); },
       "Errore nel database: Salvataggio documento fallito: il disco è pieno: libera spazio e riprova"},
      {"politica di rilettura",
       [](DocumentStore& store) {
         return testo_di(store.imposta_politica_rilettura(PoliticaRilettura::QuandoServe));
       },
       "Errore nel database: salvataggio politica di rilettura fallito: il disco è pieno: libera spazio e "
       "riprova"},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    const std::string testo = su_disco_pieno(cartella_ / "piccolo", caso.opera);
    if (testo.empty()) GTEST_SKIP() << "nessun file system di prova: il sistema non concede namespace";
    EXPECT_EQ(testo, caso.atteso);
  }
}

TEST_F(ErroriDatabase, FileSpostatoEDatabaseOccupatoInItaliano) {
  // Another program holds the write lock for longer than the store waits.
  sqlite3* altra = nullptr;
  ASSERT_EQ(sqlite3_open(percorso_.c_str(), &altra), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(altra, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(
      testo_di(archivio().salva(documento_completo("d"))),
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
