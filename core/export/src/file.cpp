#include "esportazione/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

#include <fmt/format.h>

namespace mirvessa::esportazione {

namespace {

namespace fs = std::filesystem;

std::string testo_errore(int codice) {
  return std::error_code(codice, std::system_category()).message();
}

ExportError errore_sistema(int codice) {
  return ExportError::scrittura(testo_errore(codice));
}

// Closes the descriptor it owns, at most once.
class Descrittore {
 public:
  explicit Descrittore(int fd) : fd_(fd) {}
  Descrittore(const Descrittore&) = delete;  // owns the descriptor
  Descrittore& operator=(const Descrittore&) = delete;
  ~Descrittore() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now; the errno of a failed close, else 0.
  int chiudi() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

std::expected<void, int> scrivi_tutto(int fd, std::string_view contenuto) {
  while (!contenuto.empty()) {
    const std::size_t blocco = std::min(contenuto.size(), BLOCCO_SCRITTURA);
    const ssize_t scritti = ::write(fd, contenuto.data(), blocco);
    if (scritti < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    contenuto.remove_prefix(static_cast<std::size_t>(scritti));
  }
  if (::fsync(fd) != 0) return std::unexpected(errno);
  return {};
}

// A new file beside the target, created exclusively: ".<name>.<16 hex digits>.tmp", the name cut
// so that the temporary one stays within the 255 bytes a file name may have.
constexpr std::size_t NOME_TENUTO = 255 - std::string_view("..0123456789abcdef.tmp").size();

std::expected<std::pair<fs::path, int>, int> crea_temporaneo(const fs::path& cartella, const fs::path& nome) {
  std::random_device casuale;
  for (int tentativo = 0; tentativo < 16; ++tentativo) {
    const std::uint64_t numero = (std::uint64_t{casuale()} << 32) | casuale();
    fs::path temporaneo =
        cartella / fmt::format(".{}.{:016x}.tmp", nome.string().substr(0, NOME_TENUTO), numero);
    const int fd = ::open(temporaneo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return std::pair{std::move(temporaneo), fd};
    if (errno != EEXIST) return std::unexpected(errno);
  }
  return std::unexpected(EEXIST);
}

}  // namespace

std::expected<void, ExportError> scrivi_file(const fs::path& percorso, std::string_view contenuto) {
  const fs::path cartella = percorso.has_parent_path() ? percorso.parent_path() : fs::path(".");
  if (!percorso.has_filename()) return std::unexpected(errore_sistema(EISDIR));
  auto creato = crea_temporaneo(cartella, percorso.filename());
  if (!creato) return std::unexpected(errore_sistema(creato.error()));
  const fs::path temporaneo = std::move(creato->first);
  Descrittore file(creato->second);

  auto scritto = scrivi_tutto(file.get(), contenuto);
  int codice = scritto ? file.chiudi() : scritto.error();
  if (codice == 0 && ::rename(temporaneo.c_str(), percorso.c_str()) != 0) codice = errno;
  if (codice != 0) {
    ::unlink(temporaneo.c_str());
    return std::unexpected(errore_sistema(codice));
  }

  // The rename is durable only once the directory holding the new name is.
  Descrittore directory(::open(cartella.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0 || ::fsync(directory.get()) != 0) return std::unexpected(errore_sistema(errno));
  return {};
}

}  // namespace mirvessa::esportazione
