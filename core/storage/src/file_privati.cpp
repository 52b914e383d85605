/*
 * Wraps POSIX calls for creating directories, reading a whole file and writing one durably, and
 * hands failures back as values carrying the system's text. Directory creation walks the path from
 * the top and syncs the parent after each new level. Reading fills a string up to its capacity and
 * moves it to a larger one through a wiping step. Writing works on a descriptor the caller owns
 * and syncs only that file's contents; a newly created name also needs its directory synced.
 */
#include "file_privati.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <system_error>

#include "crypto/crypto.h"

namespace mirvessa::storage::interno {
namespace fs = std::filesystem;

namespace {

// Closes the descriptor when the read is done, whatever the path out.
class Descrittore {
 public:
  explicit Descrittore(int valore) : valore_(valore) {}
  Descrittore(const Descrittore&) = delete;  // one owner per open file
  Descrittore& operator=(const Descrittore&) = delete;
  ~Descrittore() {
    if (valore_ >= 0) ::close(valore_);
  }
  int get() const { return valore_; }

 private:
  int valore_;
};

// Moves the bytes into a larger buffer and wipes the old one, so no stale copy stays on the heap.
void cresci(std::string& buffer, std::size_t capacita) {
  std::string nuovo;
  nuovo.reserve(capacita);
  nuovo.assign(buffer);
  // The wipe must come before the swap: afterwards `nuovo` owns the old allocation and frees it on
  // return.
  crypto::azzera(buffer);
  buffer.swap(nuovo);
}

}  // namespace

std::string testo_errore_sistema(int codice) {
  return std::error_code(codice, std::system_category()).message();
}

std::expected<void, std::string> sincronizza_directory(const fs::path& directory) {
  const Descrittore cartella(
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (cartella.get() < 0) return std::unexpected(testo_errore_sistema(errno));
  if (::fsync(cartella.get()) != 0) return std::unexpected(testo_errore_sistema(errno));
  return {};
}

std::expected<void, std::string> crea_directory_privata(const fs::path& directory) {
  fs::path corrente;
  for (const fs::path& parte : directory) {
    // The path before this component is kept because the new entry is recorded in that directory,
    // which is the one to sync. For a first relative component it is empty, which
    // sincronizza_directory takes as ".".
    const fs::path genitore = corrente;
    corrente /= parte;
    // A trailing slash yields an empty component, and the root can't be created; neither needs a
    // mkdir.
    if (parte.empty() || corrente == corrente.root_path()) continue;
    struct stat info {};
    if (::stat(corrente.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) return std::unexpected(testo_errore_sistema(ENOTDIR));
      continue;
    }
    if (errno != ENOENT) return std::unexpected(testo_errore_sistema(errno));
    if (::mkdir(corrente.c_str(), 0700) == 0) {
      if (auto sincronizzata = sincronizza_directory(genitore); !sincronizzata) return sincronizzata;
      continue;
    }
    // Saved at once, since the stat below may overwrite errno and the mkdir error is the one to
    // report.
    const int errore_mkdir = errno;
    // Another process may have created it in the meantime.
    if (errore_mkdir == EEXIST && ::stat(corrente.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    return std::unexpected(testo_errore_sistema(errore_mkdir));
  }
  return {};
}

std::expected<std::string, ErroreLettura> leggi_file_intero(const fs::path& percorso) {
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer forever.
  Descrittore file(::open(percorso.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(ErroreLettura{errno, testo_errore_sistema(errno)});
  struct stat info {};
  if (::fstat(file.get(), &info) != 0)
    return std::unexpected(ErroreLettura{errno, testo_errore_sistema(errno)});
  if (!S_ISREG(info.st_mode)) return std::unexpected(ErroreLettura{0, "non è un file regolare"});

  std::string contenuto;
  // One byte more than the size, so that a regular file is read without ever growing.
  contenuto.reserve(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 256);
  for (;;) {
    // A full buffer must grow before reading: with no space left, read would return 0 and pass for
    // the end of the file.
    if (contenuto.size() == contenuto.capacity()) cresci(contenuto, contenuto.capacity() * 2);
    const std::size_t letti_prima = contenuto.size();
    const std::size_t spazio = contenuto.capacity() - letti_prima;
    // Growing the size only up to the capacity never reallocates, so no unwiped copy is left. For
    // a 100-byte file with capacity 101, the first read can take 100 bytes and the next, with one
    // byte of space, returns 0.
    contenuto.resize(contenuto.capacity());
    const ssize_t letti = ::read(file.get(), contenuto.data() + letti_prima, spazio);
    if (letti < 0) {
      const int errore = errno;
      // Drops the filler bytes, so that a retry after EINTR continues from the data really read.
      contenuto.resize(letti_prima);
      if (errore == EINTR) continue;
      crypto::azzera(contenuto);
      return std::unexpected(ErroreLettura{errore, testo_errore_sistema(errore)});
    }
    contenuto.resize(letti_prima + static_cast<std::size_t>(letti));
    if (letti == 0) return contenuto;
  }
}

std::expected<void, std::string> scrivi_tutto(int descrittore, std::string_view testo) {
  while (!testo.empty()) {
    const ssize_t scritti = ::write(descrittore, testo.data(), testo.size());
    if (scritti < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(testo_errore_sistema(errno));
    }
    // A write may accept only part of the text; the loop goes on with the rest.
    testo.remove_prefix(static_cast<std::size_t>(scritti));
  }
  if (::fsync(descrittore) != 0) return std::unexpected(testo_errore_sistema(errno));
  return {};
}

}  // namespace mirvessa::storage::interno
