/*
 * Takes an exclusive flock on a file, created with mode 0600 if absent, and moves the open
 * descriptor into the BloccoFile it returns. One entry point waits for the lock; the other asks
 * with LOCK_NB and comes back at once.
 */
#include "file_posix/blocco.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace mirvessa::file_posix {

namespace fs = std::filesystem;

namespace {

// Takes the lock with `operazione`: true when held, false when busy (LOCK_NB only).
std::expected<bool, ErroreFile> blocca(int fd, int operazione) {
  while (::flock(fd, operazione) != 0) {
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) return std::unexpected(ErroreFile(errno));
  }
  return true;
}

}  // namespace

std::expected<BloccoFile, ErroreFile> BloccoFile::prendi(const fs::path& percorso) {
  auto file = apri(percorso, O_RDWR | O_CREAT, 0600);
  if (!file) return std::unexpected(file.error());
  if (auto preso = blocca(file->fd(), LOCK_EX); !preso) return std::unexpected(preso.error());
  return BloccoFile(std::move(*file));
}

std::expected<std::optional<BloccoFile>, ErroreFile> BloccoFile::prova(const fs::path& percorso) {
  auto file = apri(percorso, O_RDWR | O_CREAT, 0600);
  if (!file) return std::unexpected(file.error());
  auto preso = blocca(file->fd(), LOCK_EX | LOCK_NB);
  if (!preso) return std::unexpected(preso.error());
  // Busy is a result, not an error: an empty optional means another open of the same file holds
  // the lock, while failures of open or flock leave as unexpected.
  if (!*preso) return std::optional<BloccoFile>();
  return std::optional<BloccoFile>(BloccoFile(std::move(*file)));
}

}  // namespace mirvessa::file_posix
