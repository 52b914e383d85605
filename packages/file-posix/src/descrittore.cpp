/*
 * Owns a file descriptor and wraps the system calls that open, write, sync and create directories,
 * turning errno into ErroreFile with the step that failed. Opens pass through apri, which refuses
 * a path holding a NUL and retries after a signal. A negative number means that nothing is owned,
 * so closing twice is harmless.
 */
#include "file_posix/descrittore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace mirvessa::file_posix {

namespace fs = std::filesystem;

Descrittore& Descrittore::operator=(Descrittore&& altro) noexcept {
  if (this != &altro) {
    (void)chiudi();
    // The old descriptor is closed before the new one is taken, and rilascia leaves altro at -1,
    // so the number keeps a single owner.
    fd_ = altro.rilascia();
  }
  return *this;
}

int Descrittore::chiudi() {
  if (fd_ < 0) return 0;
  // Linux releases the descriptor even when close reports EINTR: it is never retried.
  const int esito = ::close(std::exchange(fd_, -1));
  return esito == 0 ? 0 : errno;
}

int Descrittore::rilascia() {
  return std::exchange(fd_, -1);
}

bool con_nul(const fs::path& percorso) {
  return percorso.native().find('\0') != std::string::npos;
}

std::expected<Descrittore, ErroreFile> apri(const fs::path& percorso, int flag, mode_t modo) {
  if (con_nul(percorso)) return std::unexpected(ErroreFile(ErroreFile::NOME_CON_NUL));
  for (;;) {
    // O_CLOEXEC is added whatever the caller passes, so the descriptor does not leak into a
    // program started by exec.
    const int fd = ::open(percorso.c_str(), flag | O_CLOEXEC, modo);
    if (fd >= 0) return Descrittore(fd);
    if (errno != EINTR) return std::unexpected(ErroreFile(errno));
  }
}

std::expected<void, ErroreFile> scrivi_tutto(int fd, std::string_view byte) {
  while (!byte.empty()) {
    const ssize_t scritti = ::write(fd, byte.data(), byte.size());
    if (scritti < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(ErroreFile(errno, Passo::Scrittura));
    }
    // write may take less than it was offered: of 10 bytes with 4 accepted, the next turn offers
    // the remaining 6.
    byte.remove_prefix(static_cast<std::size_t>(scritti));
  }
  return {};
}

std::expected<void, ErroreFile> sincronizza(int fd) {
  if (::fsync(fd) != 0) return std::unexpected(ErroreFile(errno, Passo::Scrittura));
  return {};
}

std::expected<void, ErroreFile> sincronizza_cartella(const fs::path& cartella) {
  auto aperta = apri(cartella.empty() ? fs::path(".") : cartella, O_RDONLY | O_DIRECTORY);
  if (!aperta) return std::unexpected(ErroreFile(aperta.error().codice(), Passo::Sincronizzazione));
  if (::fsync(aperta->fd()) != 0) return std::unexpected(ErroreFile(errno, Passo::Sincronizzazione));
  return {};
}

std::expected<void, ErroreFile> crea_cartelle(const fs::path& cartella, mode_t modo) {
  if (con_nul(cartella)) return std::unexpected(ErroreFile(ErroreFile::NOME_CON_NUL));
  fs::path corrente;
  for (const fs::path& parte : cartella) {
    const fs::path genitore = corrente;
    corrente /= parte;
    // "/a/b" is walked as "/", "a", "b", and the root needs no creating; a trailing slash gives an
    // empty last part.
    if (parte.empty() || corrente == corrente.root_path()) continue;
    struct stat info {};
    if (::stat(corrente.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) return std::unexpected(ErroreFile(ENOTDIR));
      continue;
    }
    if (errno != ENOENT) return std::unexpected(ErroreFile(errno));
    if (::mkdir(corrente.c_str(), modo) == 0) {
      // A new directory survives a crash only once its parent is synced. For the first name of a
      // relative path genitore is empty, which sincronizza_cartella takes as ".".
      if (auto sincronizzata = sincronizza_cartella(genitore); !sincronizzata) return sincronizzata;
      continue;
    }
    const int errore_mkdir = errno;
    // Another process may have created it in the meantime.
    if (errore_mkdir == EEXIST && ::stat(corrente.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    return std::unexpected(ErroreFile(errore_mkdir));
  }
  return {};
}

}  // namespace mirvessa::file_posix
