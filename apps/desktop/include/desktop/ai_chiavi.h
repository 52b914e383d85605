// The user's API keys for the AI providers, kept in "ai_chiavi.enc" of the data directory,
// encrypted with the local key: the record of that file, the check of a pasted key's form, and
// the loading and writing of the file.
//
// Keys live only in that file. A record read from it overwrites its keys before it releases
// them; the commands load it afresh for every call and keep nothing between calls. Pure apart
// from the file; no lock of its own (the commands that change the file serialise themselves).
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "ai_chat/cliente.h"
#include "crypto/crypto.h"
#include "shared_types/json.h"

namespace mirvessa::desktop::ai_chiavi {

// The most characters (not bytes) of a key.
inline constexpr std::size_t MAX_CARATTERI_CHIAVE = 512;

// What an unreadable keys file is renamed to, beside itself: "ai_chiavi.enc.danneggiato".
inline constexpr std::string_view SUFFISSO_DANNEGGIATO = ".danneggiato";

// The map of provider codes to keys as JSON: an object of strings ("invalid type: …, expected a
// map" for anything else), written in code order; of a code given twice the last key stays, the
// earlier one wiped.
struct MappaChiavi {
  using Mappa = std::map<std::string, std::string, std::less<>>;
  static std::expected<Mappa, json::JsonError> leggi(const json::Valore& valore);
  static json::Ordinato scrivi(const Mappa& chiavi);
};

// Provider code -> key, ordered by code. JSON {"chiavi":{code:key,…}}: "chiavi" required once,
// other keys skipped; also read as a one-element array holding the map. Codes are not checked.
class ChiaviSalvate {
 public:
  using Mappa = MappaChiavi::Mappa;

  ChiaviSalvate() = default;
  ChiaviSalvate(ChiaviSalvate&& altro) noexcept = default;
  ChiaviSalvate& operator=(ChiaviSalvate&& altro) noexcept;
  ChiaviSalvate(const ChiaviSalvate&) = delete;
  ChiaviSalvate& operator=(const ChiaviSalvate&) = delete;
  ~ChiaviSalvate();

  // The stored key; none when the code is absent or its text is blank.
  std::optional<ai_chat::Chiave> prendi(std::string_view codice) const;
  bool ha(std::string_view codice) const;
  // Stores the key trimmed of white space, replacing an earlier one; a blank key removes the code.
  // The file is not written.
  void imposta(std::string_view codice, std::string_view chiave);

  const Mappa& chiavi() const { return chiavi_; }

  friend constexpr auto campi_json(json::Di<ChiaviSalvate>) {
    return json::tabella<ChiaviSalvate>("struct ChiaviSalvate",
                                        json::campo<MappaChiavi>("chiavi", &ChiaviSalvate::chiavi_));
  }

 private:
  Mappa chiavi_;
};

// Nothing for an acceptable key (looked at trimmed): not empty, at most MAX_CARATTERI_CHIAVE
// characters, no white space inside. Else the message for the user.
std::optional<std::string_view> valida_formato(std::string_view chiave);

// The keys of the file; none stored when it does not exist. Every failure (unreadable, another
// local key, damaged, not the record) gives "Le chiavi salvate non si leggono: ricollega i
// fornitori." and leaves the file as it is.
std::expected<ChiaviSalvate, std::string> carica(const std::filesystem::path& percorso,
                                                 const crypto::Chiave& chiave);

// The keys a change starts from, read under the file's lock (storage::preferenze::blocca): as
// carica, except that a file that cannot be read is renamed to SUFFISSO_DANNEGGIATO beside it
// (replacing an earlier one; one line on standard error) and the change starts from no keys.
// The error, when even the rename fails, is the complete text for the user.
std::expected<ChiaviSalvate, std::string> carica_per_modificare(const std::filesystem::path& percorso,
                                                                const crypto::Chiave& chiave);

// Writes the whole record to the file (replaced in one rename, mode 0600), wiping the keys' clear
// copies made for the writing. The error is the file's own.
std::expected<void, std::string> salva(const std::filesystem::path& percorso, const crypto::Chiave& chiave,
                                       const ChiaviSalvate& chiavi);

}  // namespace mirvessa::desktop::ai_chiavi
