// The word lists of the name recogniser: given names, surnames, places, ordinary Italian words
// and the roles written before a name, read from the plain-text files of its data directory (one entry a
// line, UTF-8).
//
// Loaded once at start-up by the recogniser program; then read-only, safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mirvessa::ner {

// The files of the data directory, and the largest one the loader reads.
inline constexpr std::string_view FILE_NOMI = "nomi.txt";
inline constexpr std::string_view FILE_NOMI_ESTERI = "nomi_esteri.txt";
inline constexpr std::string_view FILE_COGNOMI = "cognomi.txt";
inline constexpr std::string_view FILE_LUOGHI = "luoghi.txt";
inline constexpr std::string_view FILE_PAROLE_COMUNI = "parole_comuni.txt";
inline constexpr std::string_view FILE_RUOLI = "ruoli.txt";
inline constexpr std::size_t MASSIMO_FILE_LESSICO = 16u << 20;
// Bytes of one entry; longer lines are skipped.
inline constexpr std::size_t MASSIMA_VOCE = 200;

// What a lower-case word (or a lower-case sequence of words joined by single spaces) can be.
enum Classe : std::uint8_t {
  NOME = 1,          // a given name of Italian use
  COGNOME = 2,       // a surname
  LUOGO = 4,         // a place, whole
  INIZIO_LUOGO = 8,  // the first word of a place of several words
  PAROLA = 16,       // an ordinary Italian word
  NOME_ESTERO = 32,  // a given name of other languages only
  RUOLO = 64,        // a role, an office, a trade or a rank written before a name ("ministro")
};

class ErroreLessico {
 public:
  explicit ErroreLessico(std::string testo) : testo_(std::move(testo)) {}
  const std::string& testo() const { return testo_; }

 private:
  std::string testo_;
};

class Lessico {
 public:
  // Reads the six files of `cartella`; a missing, unreadable, oversized or non-UTF-8 file is
  // an error naming it.
  static std::expected<Lessico, ErroreLessico> carica(const std::filesystem::path& cartella);

  // Entries given directly, for tests: each text holds lines as the files do.
  static Lessico da_testi(std::string_view nomi, std::string_view nomi_esteri, std::string_view cognomi,
                          std::string_view luoghi, std::string_view parole_comuni,
                          std::string_view ruoli = {});

  // The classes of a lower-case key; 0 when it is in no list.
  std::uint8_t classi(std::string_view chiave) const {
    const auto trovata = voci_.find(chiave);
    return trovata == voci_.end() ? 0 : trovata->second;
  }

  std::size_t voci() const { return voci_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view testo) const { return std::hash<std::string_view>{}(testo); }
  };
  void aggiungi(std::string_view testo, std::uint8_t classe);

  std::unordered_map<std::string, std::uint8_t, Hash, std::equal_to<>> voci_;
};

}  // namespace mirvessa::ner
