// Test files: a directory of its own under the system's temporary directory, removed with its
// contents, and whole-file reads, writes and permission bits.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

namespace mirvessa::storage::prova {

class CartellaTemporanea {
 public:
  CartellaTemporanea() {
    std::string modello = (std::filesystem::temp_directory_path() / "mirvessa-prova-XXXXXX").string();
    if (::mkdtemp(modello.data()) == nullptr) std::abort();
    percorso_ = modello;
  }
  // Owns the directory: a copy would remove it twice.
  CartellaTemporanea(const CartellaTemporanea&) = delete;
  CartellaTemporanea& operator=(const CartellaTemporanea&) = delete;
  ~CartellaTemporanea() {
    std::error_code ignorato;
    std::filesystem::remove_all(percorso_, ignorato);
  }
  const std::filesystem::path& percorso() const { return percorso_; }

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

// The names in a directory.
inline std::set<std::string> nomi_in(const std::filesystem::path& directory) {
  std::set<std::string> nomi;
  for (const auto& voce : std::filesystem::directory_iterator(directory))
    nomi.insert(voce.path().filename().string());
  return nomi;
}

// Permission bits of the path itself (a symbolic link is not followed); 0 when it is missing.
inline unsigned modo_di(const std::filesystem::path& percorso) {
  struct stat info {};
  if (::lstat(percorso.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

}  // namespace mirvessa::storage::prova
