// Test files: a directory of its own under the system's temporary directory, removed with its
// contents, with whole-file reads and writes and the names it holds.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

namespace mirvessa::file_posix::prova {

class CartellaDiProva {
 public:
  CartellaDiProva() {
    std::string modello = (std::filesystem::temp_directory_path() / "mirvessa-file-XXXXXX").string();
    if (::mkdtemp(modello.data()) == nullptr) std::abort();
    percorso_ = modello;
  }
  // Owns the directory: a copy would remove it twice.
  CartellaDiProva(const CartellaDiProva&) = delete;
  CartellaDiProva& operator=(const CartellaDiProva&) = delete;
  ~CartellaDiProva() {
    std::error_code ignorato;
    std::filesystem::remove_all(percorso_, ignorato);
  }
  const std::filesystem::path& percorso() const { return percorso_; }
  std::filesystem::path operator/(std::string_view nome) const { return percorso_ / nome; }

 private:
  std::filesystem::path percorso_;
};

inline std::string contenuto_di(const std::filesystem::path& percorso) {
  std::ifstream file(percorso, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void scrivi_file(const std::filesystem::path& percorso, std::string_view contenuto) {
  std::ofstream file(percorso, std::ios::binary | std::ios::trunc);
  file << contenuto;
}

inline std::set<std::string> nomi_in(const std::filesystem::path& cartella) {
  std::set<std::string> nomi;
  for (const auto& voce : std::filesystem::directory_iterator(cartella)) nomi.insert(voce.path().filename());
  return nomi;
}

// Sets both times of the path itself `secondi` into the past.
inline void invecchia(const std::filesystem::path& percorso, std::time_t secondi) {
  const std::time_t allora = std::time(nullptr) - secondi;
  const struct timespec tempi[2] = {{allora, 0}, {allora, 0}};
  ::utimensat(AT_FDCWD, percorso.c_str(), tempi, AT_SYMLINK_NOFOLLOW);
}

// The pid of a process that has ended and been reaped.
inline pid_t pid_finito() {
  const pid_t figlio = ::fork();
  if (figlio == 0) ::_exit(0);
  int stato = 0;
  ::waitpid(figlio, &stato, 0);
  return figlio;
}

}  // namespace mirvessa::file_posix::prova
