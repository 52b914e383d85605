// The local key: one 32-byte AES-256 key per user and installation, which encrypts the document
// store, the settings files and every text kept in the encrypted text form. It is kept in the
// desktop key store (Secret Service entry, service "mirvessa", user "local-encryption-key"), or in
// the file "local.key" of the data directory: in file-only mode (MIRVESSA_CHIAVE_SOLO_FILE), and
// when the key store cannot be used or cannot take a new key. Both hold the key as 44 characters
// of canonical padded Base64, without line break; the file has mode 0600.
//
// A key is created only when none can be found and no data encrypted under another key is in
// the data directory (documenti.db with a stored document, or an ".enc" file): such data would
// become unreadable. An existing key-store entry or key file is never replaced.
//
// Called once at start-up, before anything uses the store; takes no lock and keeps no state.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "crypto/crypto.h"
#include "storage/storage_error.h"

namespace mirvessa::storage {

inline constexpr std::string_view SERVIZIO_PORTACHIAVI = "mirvessa";
inline constexpr std::string_view UTENTE_PORTACHIAVI = "local-encryption-key";
inline constexpr std::string_view FILE_CHIAVE = "local.key";
inline constexpr std::string_view VARIABILE_SOLO_FILE = "MIRVESSA_CHIAVE_SOLO_FILE";

// Where the key was found or created.
enum class KeySource : std::uint8_t { Keychain, FileLocale };

// "keychain" or "file-locale", as the storage status shows it.
std::string_view etichetta(KeySource sorgente);

// The key and where it came from. The bytes are wiped when this is destroyed; a caller that
// keeps the key copies the array into its own wiping holder.
struct ChiaveLocale {
  crypto::Chiave chiave{};
  KeySource sorgente = KeySource::FileLocale;

  ChiaveLocale(const crypto::Chiave& valore, KeySource da) : chiave(valore), sorgente(da) {}
  ChiaveLocale(const ChiaveLocale&) = default;
  ChiaveLocale& operator=(const ChiaveLocale&) = default;
  ~ChiaveLocale() { crypto::azzera(chiave); }
};

// A text that holds a secret; wiped when destroyed. Not copyable, so no stray copy is left.
class TestoSegreto {
 public:
  TestoSegreto() = default;
  explicit TestoSegreto(std::string testo) : testo_(std::move(testo)) {}
  TestoSegreto(TestoSegreto&& altro) noexcept : testo_(std::move(altro.testo_)) {
    crypto::azzera(altro.testo_);
  }
  TestoSegreto& operator=(TestoSegreto&& altro) noexcept {
    if (this != &altro) {
      crypto::azzera(testo_);
      testo_ = std::move(altro.testo_);
      crypto::azzera(altro.testo_);
    }
    return *this;
  }
  TestoSegreto(const TestoSegreto&) = delete;
  TestoSegreto& operator=(const TestoSegreto&) = delete;
  ~TestoSegreto() { crypto::azzera(testo_); }

  std::string_view vista() const { return testo_; }

 private:
  std::string testo_;
};

// Why a key-store read gave no secret: the store answered that the entry does not exist, or
// anything else went wrong (service absent, unreachable, locked, access refused).
struct ErroreLetturaPortachiavi {
  enum class Tipo : std::uint8_t { VoceAssente, Altro };
  Tipo tipo;
  std::string testo;  // the key store's own text; empty for VoceAssente
};

// One entry of the key store.
class VocePortachiavi {
 public:
  virtual ~VocePortachiavi() = default;
  virtual std::expected<TestoSegreto, ErroreLetturaPortachiavi> leggi() = 0;
  // Creates or replaces the entry's secret. The error is the key store's own text.
  virtual std::expected<void, std::string> scrivi(std::string_view segreto) = 0;
};

// The desktop key store, behind an interface so that the key logic can be exercised without a
// Secret Service.
class Portachiavi {
 public:
  virtual ~Portachiavi() = default;
  // The error is the key store's own text.
  virtual std::expected<std::unique_ptr<VocePortachiavi>, std::string> apri(std::string_view servizio,
                                                                            std::string_view utente) = 0;
};

// The freedesktop Secret Service, through libsecret.
std::unique_ptr<Portachiavi> portachiavi_di_sistema();

// Finds the local key, or creates it the first time. In file-only mode the key store is never
// touched. Otherwise an existing local.key is the key, whatever the key store holds (data written
// while the store was unusable is under it); the key store is asked only when there is no key
// file, and the key file stands in when the store cannot be opened or read or cannot take a new
// entry. A local.key that exists but cannot be read or decoded is an error, never replaced.
// Temporary files left by a key creation that crashed are removed first.
std::expected<ChiaveLocale, StorageError> load_or_create_key(const std::filesystem::path& directory_dati,
                                                             Portachiavi& portachiavi);
// The same, with the system key store.
std::expected<ChiaveLocale, StorageError> load_or_create_key(const std::filesystem::path& directory_dati);

// The key-file half: reads "local.key" in the data directory, or creates it (and the directory,
// mode 0700) when it does not exist. An existing file is never rewritten.
std::expected<ChiaveLocale, StorageError> load_or_create_key_file(
    const std::filesystem::path& directory_dati);

}  // namespace mirvessa::storage
