/*
 * Opens a path, checks on the open descriptor that it is a regular file within the caller's limit,
 * and reads it up to the size recorded at that moment. Both readers take their bytes through
 * leggi_qui, which retries after a signal; one passes blocks to a callback, the other fills a
 * single string.
 */
#include "file_posix/lettura.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

namespace mirvessa::file_posix {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t BLOCCO_LETTURA = 64 * 1024;

// Reads at most `quanti` bytes at the file's position into `destinazione`; the bytes read, 0 at
// the end of the file.
std::expected<std::size_t, ErroreFile> leggi_qui(int fd, char* destinazione, std::size_t quanti) {
  for (;;) {
    const ssize_t letti = ::read(fd, destinazione, quanti);
    if (letti >= 0) return static_cast<std::size_t>(letti);
    if (errno != EINTR) return std::unexpected(ErroreFile(errno, Passo::Lettura));
  }
}

}  // namespace

std::expected<FileRegolare, ErroreFile> apri_regolare(const fs::path& percorso,
                                                      const OpzioniLettura& opzioni) {
  const int flag = O_RDONLY | O_NONBLOCK | (opzioni.segui_collegamenti ? 0 : O_NOFOLLOW);
  auto aperto = apri(percorso, flag);
  if (!aperto) return std::unexpected(aperto.error());
  struct stat info {};
  // The check is made on the descriptor and not on the path, so it holds for the very file that
  // will be read even if the name is replaced meanwhile.
  if (::fstat(aperto->fd(), &info) != 0) return std::unexpected(ErroreFile(errno));
  if (S_ISDIR(info.st_mode)) return std::unexpected(ErroreFile(EISDIR));
  if (!S_ISREG(info.st_mode)) return std::unexpected(ErroreFile(ErroreFile::NON_REGOLARE));
  const auto dimensione = static_cast<std::uint64_t>(info.st_size);
  // The limit is inclusive: with massimo 100 a file of 100 bytes passes and one of 101 is refused.
  if (opzioni.massimo && dimensione > *opzioni.massimo) return std::unexpected(ErroreFile(EFBIG));
  return FileRegolare{std::move(*aperto), dimensione};
}

std::expected<void, ErroreFile> leggi_a_pezzi(FileRegolare& file,
                                              const std::function<void(std::string_view)>& pezzo) {
  std::array<char, BLOCCO_LETTURA> blocco;
  std::uint64_t restanti = file.dimensione;
  while (restanti > 0) {
    // The minimum is taken in 64 bits before narrowing. With full reads, 150000 bytes arrive as
    // blocks of 65536, 65536 and 18928.
    const std::size_t quanti = static_cast<std::size_t>(std::min<std::uint64_t>(restanti, blocco.size()));
    auto letti = leggi_qui(file.file.fd(), blocco.data(), quanti);
    if (!letti) return std::unexpected(letti.error());
    // Zero while bytes are still due means the file has shrunk; that ends the reading without an
    // error.
    if (*letti == 0) break;
    // The view points into blocco, which the next read overwrites: the callback must copy what it
    // wants to keep.
    pezzo(std::string_view(blocco.data(), *letti));
    restanti -= *letti;
  }
  return {};
}

std::expected<std::string, ErroreFile> leggi_intero(const fs::path& percorso, const OpzioniLettura& opzioni) {
  auto file = apri_regolare(percorso, opzioni);
  if (!file) return std::unexpected(file.error());
  std::string contenuto;
  try {
    // The string takes its full length now, so the reads below write straight into it. A size
    // beyond what a string can hold throws length_error, reported like exhausted memory.
    contenuto.resize(static_cast<std::size_t>(file->dimensione));
  } catch (const std::bad_alloc&) {
    return std::unexpected(ErroreFile(ENOMEM, Passo::Lettura));
  } catch (const std::length_error&) {
    return std::unexpected(ErroreFile(ENOMEM, Passo::Lettura));
  }
  std::size_t letti_in_tutto = 0;
  while (letti_in_tutto < contenuto.size()) {
    auto letti =
        leggi_qui(file->file.fd(), contenuto.data() + letti_in_tutto, contenuto.size() - letti_in_tutto);
    if (!letti) {
      // What was read may be a secret: it does not stay in freed memory.
      ::explicit_bzero(contenuto.data(), contenuto.size());
      return std::unexpected(letti.error());
    }
    if (*letti == 0) break;
    letti_in_tutto += *letti;
  }
  // Shrinking within the capacity moves nothing.
  contenuto.resize(letti_in_tutto);
  return contenuto;
}

}  // namespace mirvessa::file_posix
