// A scratch directory per test, and small readers of what the writers left in it.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvessa::export_::prova {

// Ties a scratch directory to the object's life: the constructor makes it, the destructor removes
// it with whatever was written inside. The object must outlive every use of its paths.
class CartellaDiProva {
 public:
  CartellaDiProva() {
    // mkdtemp replaces the six X in place with a unique suffix, so it needs a writable string,
    // which then holds the real path.
    std::string modello = (std::filesystem::temp_directory_path() / "esportazione-XXXXXX").string();
    if (::mkdtemp(modello.data()) == nullptr) throw std::runtime_error("mkdtemp");
    percorso_ = modello;
  }
  CartellaDiProva(const CartellaDiProva&) = delete;  // owns the directory
  CartellaDiProva& operator=(const CartellaDiProva&) = delete;
  ~CartellaDiProva() {
    // Filesystem errors land here instead of being thrown: an exception leaving a destructor would
    // end the program.
    std::error_code ignorato;
    std::filesystem::remove_all(percorso_, ignorato);
  }
  const std::filesystem::path& percorso() const { return percorso_; }

 private:
  std::filesystem::path percorso_;
};

inline std::string leggi(const std::filesystem::path& file) {
  std::ifstream flusso(file, std::ios::binary);
  std::ostringstream contenuto;
  contenuto << flusso.rdbuf();
  return contenuto.str();
}

// The names in the directory, sorted.
inline std::vector<std::string> nomi_in(const std::filesystem::path& cartella) {
  std::vector<std::string> nomi;
  for (const auto& voce : std::filesystem::directory_iterator(cartella))
    nomi.push_back(voce.path().filename());
  // directory_iterator promises no order.
  std::sort(nomi.begin(), nomi.end());
  return nomi;
}

inline std::filesystem::perms umask_corrente() {
  // umask reveals the current mask only by setting a new one, so zero goes in and the old mask is
  // put back at once.
  const mode_t maschera = ::umask(0);
  ::umask(maschera);
  return static_cast<std::filesystem::perms>(maschera);
}

}  // namespace mirvessa::export_::prova
