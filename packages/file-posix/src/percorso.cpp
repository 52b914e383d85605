/*
 * Resolves a path by walking its names one at a time, with a queue of names still to visit and a
 * path already resolved; a link puts its target's names at the front of the queue. The containment
 * check resolves both sides, compares them name by name, and then falls back to comparing device
 * and inode.
 */
#include "file_posix/percorso.h"

#include <sys/stat.h>

#include <deque>
#include <system_error>

namespace mirvessa::file_posix {

namespace fs = std::filesystem;

namespace {

// As many links as the kernel follows before it gives up with ELOOP.
constexpr int MASSIMO_COLLEGAMENTI = 40;

// With "c" still queued, a link to "x/y" leaves "x", "y", "c". The root is dropped here, so the
// caller resets corrente when the target is absolute.
void accoda_davanti(std::deque<fs::path>& parti, const fs::path& percorso) {
  std::deque<fs::path> nuove;
  for (const fs::path& parte : percorso.relative_path()) nuove.push_back(parte);
  parti.insert(parti.begin(), nuove.begin(), nuove.end());
}

bool stesso_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

fs::path risolto(const fs::path& percorso) {
  std::error_code errore;
  fs::path assoluto = percorso;
  if (!assoluto.is_absolute()) {
    const fs::path qui = fs::current_path(errore);
    assoluto = errore ? fs::path("/") / percorso : qui / percorso;
  }
  std::deque<fs::path> parti;
  accoda_davanti(parti, assoluto);
  fs::path corrente = "/";
  bool esiste = true;
  int collegamenti = 0;
  while (!parti.empty()) {
    const fs::path parte = std::move(parti.front());
    parti.pop_front();
    if (parte.empty() || parte == ".") continue;
    if (parte == "..") {
      // Links before this point are already replaced, so this is the real parent and not the one
      // the text suggests. At "/" the parent is "/" again.
      corrente = corrente.parent_path();
      continue;
    }
    fs::path prossimo = corrente / parte;
    struct stat info {};
    if (esiste && ::lstat(prossimo.c_str(), &info) == 0) {
      if (S_ISLNK(info.st_mode) && collegamenti < MASSIMO_COLLEGAMENTI) {
        ++collegamenti;
        const fs::path bersaglio = fs::read_symlink(prossimo, errore);
        if (!errore) {
          // A relative target starts from the directory holding the link, which corrente still is,
          // since prossimo has not been moved into it.
          if (bersaglio.is_absolute()) corrente = "/";
          accoda_davanti(parti, bersaglio);
          continue;
        }
      }
    } else {
      // After the first failed lstat no later name is looked up.
      esiste = false;
    }
    corrente = std::move(prossimo);
  }
  return corrente;
}

bool dentro(const fs::path& percorso, const fs::path& cartella) {
  const fs::path file = risolto(percorso);
  const fs::path contenitore = risolto(cartella);
  auto parte_file = file.begin();
  bool prefisso = true;
  // Whole names are compared, so "/a/bc" does not count as inside "/a/b".
  for (auto parte = contenitore.begin(); parte != contenitore.end() && prefisso; ++parte, ++parte_file) {
    prefisso = parte_file != file.end() && *parte_file == *parte;
  }
  if (prefisso) return true;

  struct stat info_contenitore {};
  if (::stat(contenitore.c_str(), &info_contenitore) != 0) return false;
  for (fs::path antenato = file;; antenato = antenato.parent_path()) {
    struct stat info {};
    if (::stat(antenato.c_str(), &info) == 0 && stesso_file(info, info_contenitore)) return true;
    // The root is its own parent, which ends the climb. Ancestors that do not exist merely fail
    // stat and are passed over.
    if (antenato == antenato.parent_path()) return false;
  }
}

}  // namespace mirvessa::file_posix
