/*
 * Writes a new file beside its destination and gives it the destination's name only when its bytes
 * are synced. The calls run in order: crea clears out abandoned temporaries and opens an unnamed
 * file, or a named one as fallback; scrivi fills it; metti_al_posto syncs, links or renames, then
 * syncs the directory. The member temporaneo_ tells the destructor whether there is a name to
 * remove. The cleaning reads writer pids back from the names that nome_temporaneo builds, so
 * builder and parser must change together.
 */
#include "file_posix/sostituzione.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "file_anonimi.h"

namespace mirvessa::file_posix {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view SUFFISSO = ".tmp";
// A 64-bit number in hexadecimal takes at most 16 digits; the {:016x} in nome_temporaneo must keep
// the same width, or esadecimale rejects the names.
constexpr std::size_t CIFRE_CASUALI = 16;
// "." name "." pid "." 16 hex ".tmp": what stays for the name once a pid of up to ten digits is in.
constexpr std::size_t NOME_TENUTO = 255 - (1 + 1 + 10 + 1 + CIFRE_CASUALI + SUFFISSO.size());
// How many names are tried, each with a fresh number, before EEXIST is reported.
constexpr int TENTATIVI = 16;

std::uint64_t casuale() {
  std::uint64_t numero = 0;
  // GRND_NONBLOCK keeps a process started early at boot from waiting for the random pool; a failed
  // or short answer goes on to the fallback.
  if (::getrandom(&numero, sizeof numero, GRND_NONBLOCK) == sizeof numero) return numero;
  // Only uniqueness matters (the name is created exclusively): time and a counter will do.
  static std::atomic<std::uint64_t> contatore = 0;
  return static_cast<std::uint64_t>(::time(nullptr)) * 0x9E3779B97F4A7C15ull + ++contatore;
}

fs::path cartella_di(const fs::path& destinazione) {
  return destinazione.has_parent_path() ? destinazione.parent_path() : fs::path(".");
}

// For "/srv/a.txt" and pid 1234 this gives "/srv/.a.txt.1234." plus the digits and ".tmp". The
// name keeps at most 222 bytes: 255 less 33 for dots, pid, digits and suffix. Staying in the
// destination's directory is what lets rename work, as it cannot cross file systems.
fs::path nome_temporaneo(const fs::path& cartella, const fs::path& destinazione) {
  const fs::path nome = destinazione.filename();
  // A path without a final name ("cartella/", "cartella/.") has no name to build on.
  const std::string& base = nome.empty() || nome == "." || nome == ".." ? std::string("dati") : nome.native();
  return cartella /
         fmt::format(".{}.{}.{:016x}{}", base.substr(0, NOME_TENUTO), ::getpid(), casuale(), SUFFISSO);
}

std::atomic<bool> file_anonimi_ammessi = true;

// The unnamed file can be given a name through its /proc entry only where /proc is mounted.
bool file_anonimi_collegabili() {
  // The look at /proc happens once, at the first call, and is kept for the life of the process;
  // the flag is read anew at each call that finds /proc.
  static const bool collegabili = ::access("/proc/self/fd", F_OK) == 0;
  return collegabili && file_anonimi_ammessi;
}

std::string via_proc(int fd) {
  return fmt::format("/proc/self/fd/{}", fd);
}

// A pid written in decimal: 1 to 10 digits, not 0, within pid_t.
std::optional<pid_t> pid_da(std::string_view testo) {
  if (testo.empty() || testo.size() > 10) return std::nullopt;
  std::uint64_t valore = 0;
  for (const char c : testo) {
    if (c < '0' || c > '9') return std::nullopt;
    valore = valore * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // Ten digits fit in 64 bits without overflow, so 9999999999 is computed exactly and refused
  // here. Zero is refused because kill with pid 0 addresses the caller's own process group, which
  // would look alive.
  if (valore == 0 || valore > INT32_MAX) return std::nullopt;
  return static_cast<pid_t>(valore);
}

bool esadecimale(std::string_view testo) {
  if (testo.size() != CIFRE_CASUALI) return false;
  for (const char c : testo) {
    // Lowercase only, as nome_temporaneo writes them.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// How a name is one of the temporaries: with its writer's pid, or an earlier export's, or none.
struct Temporaneo {
  std::optional<pid_t> pid;
};

// Parses from the right, because the name in the middle may itself contain dots.
// ".a.txt.1234.00000000000000ff.tmp" loses the suffix, then the digits, leaving ".a.txt.1234",
// whose last part is the pid 1234. An empty result means the name is not a temporary; a result
// with an empty pid means it is one that can be judged by age alone.
std::optional<Temporaneo> temporaneo_di(std::string_view nome) {
  if (nome.size() < 1 + 1 + 1 + CIFRE_CASUALI + SUFFISSO.size() || nome.front() != '.' ||
      !nome.ends_with(SUFFISSO)) {
    return std::nullopt;
  }
  nome.remove_suffix(SUFFISSO.size());
  const std::size_t punto_casuale = nome.rfind('.');
  // A dot at index 0 or 1 would leave no name before the digits.
  if (punto_casuale == std::string_view::npos || punto_casuale <= 1 ||
      !esadecimale(nome.substr(punto_casuale + 1))) {
    return std::nullopt;
  }
  nome = nome.substr(0, punto_casuale);  // "." name ["." pid]
  const std::size_t punto_pid = nome.rfind('.');
  if (punto_pid != std::string_view::npos && punto_pid > 1) {
    if (const std::optional<pid_t> pid = pid_da(nome.substr(punto_pid + 1))) return Temporaneo{pid};
  }
  // ".<name>.<16 hex>.tmp": an earlier version's export.
  return Temporaneo{std::nullopt};
}

struct ChiudiCartella {
  void operator()(DIR* cartella) const { ::closedir(cartella); }
};

bool processo_vivo(pid_t pid) {
  // Signal 0 delivers nothing and only checks the target. EPERM means the process exists but
  // belongs to someone else, so it counts as alive.
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

void interno::usa_file_anonimi(bool usa) {
  file_anonimi_ammessi = usa;
}

std::expected<FileNuovo, ErroreFile> FileNuovo::crea(const fs::path& destinazione, mode_t permessi) {
  // Checked before the cleaning, since opendir would read the path only up to the NUL and could
  // scan another directory.
  if (con_nul(destinazione)) return std::unexpected(ErroreFile(ErroreFile::NOME_CON_NUL));
  const fs::path cartella = cartella_di(destinazione);
  rimuovi_temporanei_abbandonati(cartella);
  if (file_anonimi_collegabili()) {
    auto anonimo = apri(cartella, O_TMPFILE | O_WRONLY, permessi);
    if (anonimo) {
      FileNuovo nuovo(destinazione, std::move(*anonimo), {});
      nuovo.anonimo_ = true;
      return nuovo;
    }
    // EISDIR: a kernel without O_TMPFILE; EOPNOTSUPP: a file system without it.
    const int codice = anonimo.error().codice();
    // These three codes lead on to a named temporary; others, such as EACCES or ENOSPC, are final.
    if (codice != EISDIR && codice != EOPNOTSUPP && codice != EINVAL) return std::unexpected(anonimo.error());
  }
  for (int tentativo = 0; tentativo < TENTATIVI; ++tentativo) {
    fs::path temporaneo = nome_temporaneo(cartella, destinazione);
    auto aperto = apri(temporaneo, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, permessi);
    if (aperto) return FileNuovo(destinazione, std::move(*aperto), std::move(temporaneo));
    // EEXIST only means that the name was taken, so another is drawn.
    if (aperto.error().codice() != EEXIST) return std::unexpected(aperto.error());
  }
  return std::unexpected(ErroreFile(EEXIST));
}

FileNuovo::FileNuovo(FileNuovo&& altro) noexcept
    : destinazione_(std::move(altro.destinazione_)),
      file_(std::move(altro.file_)),
      temporaneo_(std::exchange(altro.temporaneo_, {})),
      anonimo_(altro.anonimo_),
      al_posto_(altro.al_posto_) {}

FileNuovo::~FileNuovo() {
  // An unnamed file needs no unlink, as the kernel frees it when its last descriptor closes.
  if (!temporaneo_.empty()) ::unlink(temporaneo_.c_str());
}

std::expected<void, ErroreFile> FileNuovo::metti_al_posto(Modo modo) {
  if (al_posto_) return std::unexpected(ErroreFile(EINVAL, Passo::Sostituzione));
  // The contents must reach the disk before the name does, or a crash could leave the destination
  // pointing at a file whose data was never written.
  if (auto sincronizzato = sincronizza(file_.fd()); !sincronizzato) return sincronizzato;
  const auto fallito = [](int codice) { return std::unexpected(ErroreFile(codice, Passo::Sostituzione)); };

  if (anonimo_ && modo == Modo::SenzaSostituire) {
    // A link refuses a name that exists: the file appears whole, or not at all.
    if (::linkat(AT_FDCWD, via_proc(file_.fd()).c_str(), AT_FDCWD, destinazione_.c_str(),
                 AT_SYMLINK_FOLLOW) != 0)
      return fallito(errno);
  } else {
    // linkat cannot replace an existing name, so an unnamed file first gets a temporary one, which
    // rename can then move over the destination.
    if (anonimo_) {
      const fs::path cartella = cartella_di(destinazione_);
      for (int tentativo = 0; tentativo < TENTATIVI && temporaneo_.empty(); ++tentativo) {
        fs::path nome = nome_temporaneo(cartella, destinazione_);
        if (::linkat(AT_FDCWD, via_proc(file_.fd()).c_str(), AT_FDCWD, nome.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
          // Recorded as soon as the name exists, so that the destructor removes it if the rename
          // fails.
          temporaneo_ = std::move(nome);
        } else if (errno != EEXIST) {
          return fallito(errno);
        }
      }
      if (temporaneo_.empty()) return fallito(EEXIST);
    }
    if (modo == Modo::Sostituisci) {
      if (::rename(temporaneo_.c_str(), destinazione_.c_str()) != 0) return fallito(errno);
    } else if (::renameat2(AT_FDCWD, temporaneo_.c_str(), AT_FDCWD, destinazione_.c_str(),
                           RENAME_NOREPLACE) != 0) {
      if (errno != EINVAL && errno != ENOSYS) return fallito(errno);
      // File systems without RENAME_NOREPLACE: a hard link refuses an existing name just as well.
      if (::link(temporaneo_.c_str(), destinazione_.c_str()) != 0) return fallito(errno);
      ::unlink(temporaneo_.c_str());
    }
    // The temporary name is gone, and the destructor must not try to unlink it.
    temporaneo_.clear();
  }
  // Set before the directory is synced: if that sync fails the file is already in place, and a
  // second call gets EINVAL instead of another attempt.
  al_posto_ = true;
  return sincronizza_cartella(cartella_di(destinazione_));
}

std::expected<void, ErroreFile> sostituisci(const fs::path& destinazione, std::string_view contenuto,
                                            mode_t permessi) {
  auto nuovo = FileNuovo::crea(destinazione, permessi);
  if (!nuovo) return std::unexpected(nuovo.error());
  // On an early return nuovo is destroyed, taking its temporary with it, and the destination has
  // not been touched.
  if (auto scritto = nuovo->scrivi(contenuto); !scritto) return scritto;
  return nuovo->metti_al_posto();
}

void rimuovi_temporanei_abbandonati(const fs::path& cartella) {
  const std::unique_ptr<DIR, ChiudiCartella> elenco(::opendir(cartella.c_str()));
  if (!elenco) return;
  DIR* aperta = elenco.get();
  const uid_t utente = ::geteuid();
  const std::time_t adesso = ::time(nullptr);
  while (const dirent* voce = ::readdir(aperta)) {
    const std::string_view nome = voce->d_name;
    const std::optional<Temporaneo> temporaneo = temporaneo_di(nome);
    if (!temporaneo) continue;
    struct stat info {};
    // Looked up relative to the open directory, so the entry examined and removed is in the
    // directory being listed even if its path changes. A symbolic link is examined itself and then
    // skipped as not regular.
    if (::fstatat(::dirfd(aperta), voce->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != utente) continue;
    // Strictly more than the limit: an age of exactly 3600 seconds is not yet old.
    const bool vecchio = adesso - info.st_mtime > ETA_TEMPORANEO_ABBANDONATO.count();
    // Without a pid in the name this is false, and age alone decides.
    const bool orfano = temporaneo->pid && !processo_vivo(*temporaneo->pid);
    if (vecchio || orfano) ::unlinkat(::dirfd(aperta), voce->d_name, 0);
  }
}

}  // namespace mirvessa::file_posix
