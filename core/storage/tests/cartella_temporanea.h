// A directory of its own under the system's temporary directory, removed with its contents.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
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

}  // namespace mirvessa::storage::prova
