// The managed state of the persistent storage: the data directory, the local key and where it
// came from, the document store, and the paths of the settings files. Built once at start-up,
// before any window exists; storage may be unavailable, in which case the reason is kept and
// the commands that need storage answer with it.
//
// A key that the document store refuses (it does not match the archive) is not kept at all: no
// settings file, mapping or document is written under it. A store whose file SQLite reports
// damaged during the run is closed after the operation that met the damage, and its error is
// kept as the reason: nothing more is written into the file until the program starts again.
//
// Every field is fixed at construction and read without locking, except the store, the error
// and the listing's warning, which are guarded by the store's lock; that lock is held for the
// whole of one store operation.
#pragma once

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "crypto/segreto.h"
#include "shared_types/json.h"
#include "storage/chiave_locale.h"
#include "storage/document_store.h"
#include "storage/preferenze.h"

namespace mirvessa::vocabulary {
struct Vocabolario;  // vocabulary/vocabolario.h
}  // namespace mirvessa::vocabulary

namespace mirvessa::desktop {

inline constexpr std::string_view VARIABILE_CARTELLA_DATI = "MIRVESSA_DATA_DIR";
inline constexpr std::string_view FILE_DATABASE = "documenti.db";
inline constexpr std::string_view FILE_LOGO = "logo-marchio.json";

// Where the storage lives and which key store holds the key.
struct OrigineDati {
  // Absent: the data directory cannot be determined.
  std::optional<std::filesystem::path> cartella;
  // nullptr: the desktop key store.
  storage::Portachiavi* portachiavi = nullptr;

  // MIRVESSA_DATA_DIR when set (unchanged, even when empty), else $HOME/.local/share/mirvessa.
  static OrigineDati da_ambiente();
};

// The key, wiped when the state goes.
class ChiaveConservata {
 public:
  explicit ChiaveConservata(const crypto::Chiave& chiave) : chiave_(chiave) {}
  ChiaveConservata(const ChiaveConservata&) = delete;
  ChiaveConservata& operator=(const ChiaveConservata&) = delete;
  ~ChiaveConservata() { crypto::azzera(chiave_); }
  const crypto::Chiave& byte() const { return chiave_; }

 private:
  crypto::Chiave chiave_;
};

class StorageState {
 public:
  // Never fails: a step that cannot be done leaves the state as that step's outcome describes.
  explicit StorageState(const OrigineDati& origine);
  StorageState(const StorageState&) = delete;
  StorageState& operator=(const StorageState&) = delete;

  // "keychain", "file-locale" or "nessuna".
  const std::string& key_source() const { return key_source_; }
  std::optional<std::string> error();
  const crypto::Chiave* key() const { return key_ ? &key_->byte() : nullptr; }
  // The directory that holds the files below (present with the key).
  const std::optional<std::filesystem::path>& cartella_dati() const { return cartella_dati_; }
  const std::optional<std::filesystem::path>& preferences_path() const { return preferences_path_; }
  const std::optional<std::filesystem::path>& vocabulary_path() const { return vocabulary_path_; }
  const std::optional<std::filesystem::path>& logo_path() const { return logo_path_; }
  const std::optional<std::filesystem::path>& updates_path() const { return updates_path_; }
  const std::optional<std::filesystem::path>& ai_keys_path() const { return ai_keys_path_; }

  // The store under its lock: `usa(store)` runs with the lock held; the store is nullptr when
  // the database is not open. When the operation met a damaged file, the store is closed before
  // the lock is released.
  template <typename F>
  decltype(auto) con_store(F&& usa) {
    std::lock_guard blocco(mutex_store_);
    const ChiudiSeDanneggiato controllo{*this};
    return std::forward<F>(usa)(store_ ? &*store_ : static_cast<storage::DocumentStore*>(nullptr));
  }

  // The warning of the latest listing about the documents it left out; nothing clears it.
  void ricorda_avviso_elenco(std::optional<std::string> avviso);

  // The saved settings, or none (no key, no file, or a damaged file: the last one is reported
  // on standard error and treated as no settings).
  std::optional<storage::preferenze::Preferenze> preferenze() const;

  // The user's vocabulary from "vocabolario.enc", read afresh at every call: there is no copy in
  // memory. A missing file is an empty vocabulary (and is not created); the error is the
  // complete text for the user. A change holds storage::preferenze::blocca of the file from this
  // read to the save, so changes made by other processes at the same time are kept.
  std::expected<mirvessa::vocabulary::Vocabolario, std::string> vocabolario() const;
  // Replaces "vocabolario.enc" with `vocabolario`; a failed save leaves the previous file.
  std::expected<void, std::string> salva_vocabolario(
      const mirvessa::vocabulary::Vocabolario& vocabolario) const;

  // {"available","key_source","error","warning"}: "warning" is the latest listing's line about
  // the stored documents it could not read, or null.
  json::Ordinato stato();

  // The highest accepted update sequence number from "aggiornamenti.enc"; 0 when there is no
  // key, no path, no file or a file that does not read (defined in aggiornamenti.cpp).
  std::uint64_t sequenza_vista() const;
  // Stores `sequenza` when it is higher than the stored number (which never decreases). Holds
  // the file's lock, across threads and processes, from the read to the rename of the rewrite,
  // so overlapping checks never lower it.
  std::expected<void, std::string> ricorda_sequenza(std::uint64_t sequenza);

 private:
  struct ChiudiSeDanneggiato {
    StorageState& stato;
    ~ChiudiSeDanneggiato() { stato.chiudi_se_danneggiato(); }
  };
  // With the store's lock held.
  void chiudi_se_danneggiato();

  std::string key_source_ = "nessuna";
  std::optional<std::string> error_;
  std::optional<ChiaveConservata> key_;
  std::optional<std::filesystem::path> cartella_dati_;
  std::optional<std::filesystem::path> preferences_path_;
  std::optional<std::filesystem::path> vocabulary_path_;
  std::optional<std::filesystem::path> logo_path_;
  std::optional<std::filesystem::path> updates_path_;
  std::optional<std::filesystem::path> ai_keys_path_;
  std::mutex mutex_store_;
  std::mutex mutex_aggiornamenti_;
  std::optional<storage::DocumentStore> store_;
  std::optional<std::string> avviso_elenco_;
};

// Creates the data directory and its missing parents, each with mode 0700. An existing
// directory is used as it is. The error is the system's description.
std::expected<void, std::string> crea_cartella_dati(const std::filesystem::path& cartella);

}  // namespace mirvessa::desktop
