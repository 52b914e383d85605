/*
 * Opens the program's data directory, its local key and the encrypted document archive, and
 * remembers why when one of them fails. The constructor works in that order and stops at the first
 * failure, leaving a message in error_ instead of throwing. Preferences and vocabulary need only
 * the key and their paths, so they can still be used when the archive can't be opened for a reason
 * other than its encryption. The archive and its messages are shared between threads under
 * mutex_store_.
 */
#include "desktop/storage_state.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "file_posix/descrittore.h"
#include "file_posix/errore.h"
#include "shared_types/utf8.h"
#include "vocabulary/vocabolario.h"

namespace mirvessa::desktop {

namespace fs = std::filesystem;

namespace {

// A variable that is set and valid UTF-8.
std::optional<std::string> variabile(const char* nome) {
  const char* valore = std::getenv(nome);
  // Text that is not valid UTF-8 counts as unset, so a bad value of the first variable in
  // da_ambiente falls through to HOME.
  if (valore == nullptr || !utf8::valido(valore)) return std::nullopt;
  return std::string(valore);
}

}  // namespace

OrigineDati OrigineDati::da_ambiente() {
  OrigineDati origine;
  // getenv needs a terminated string, so the constant behind data() must end in a NUL.
  if (auto configurata = variabile(VARIABILE_CARTELLA_DATI.data())) {
    origine.cartella = fs::path(*configurata);
  } else if (auto casa = variabile("HOME")) {
    // HOME=/home/u gives /home/u/.local/share/mirvessa. With neither variable usable cartella
    // stays empty, which the StorageState constructor reports as an error.
    origine.cartella = fs::path(*casa) / ".local/share/mirvessa";
  }
  return origine;
}

std::expected<void, std::string> crea_cartella_dati(const fs::path& cartella) {
  // An empty name is no directory (the working one is not the program's to take).
  if (cartella.empty()) return std::unexpected(file_posix::testo_errore(ENOENT));
  // Its missing parents too are the user's alone (~/.local/share on a first start).
  if (auto creata = file_posix::crea_cartelle(cartella, 0700); !creata)
    return std::unexpected(creata.error().testo());
  return {};
}

StorageState::StorageState(const OrigineDati& origine) {
  if (!origine.cartella) {
    error_ = "Impossibile determinare la cartella dati dell'applicazione.";
    return;
  }
  const fs::path& cartella = *origine.cartella;
  if (auto creata = crea_cartella_dati(cartella); !creata) {
    error_ = "Impossibile creare la cartella dati: " + creata.error();
    return;
  }
  // Without a keychain in origine the overload that works from the directory alone is used.
  auto chiave = origine.portachiavi ? storage::load_or_create_key(cartella, *origine.portachiavi)
                                    : storage::load_or_create_key(cartella);
  if (!chiave) {
    error_ = chiave.error().testo();
    return;
  }
  // Key and paths are set before the archive is opened, because preferenze, vocabolario and
  // salva_vocabolario depend on them and not on store_.
  key_.emplace(chiave->chiave);
  key_source_ = std::string(storage::etichetta(chiave->sorgente));
  cartella_dati_ = cartella;
  preferences_path_ = cartella / storage::preferenze::FILE_PREFERENZE;
  vocabulary_path_ = cartella / storage::preferenze::FILE_VOCABOLARIO;
  logo_path_ = cartella / FILE_LOGO;
  updates_path_ = cartella / storage::preferenze::FILE_AGGIORNAMENTI;
  ai_keys_path_ = cartella / storage::preferenze::FILE_AI_CHIAVI;
  auto store = storage::DocumentStore::apri(cartella / FILE_DATABASE, key_->byte());
  if (!store) {
    error_ = store.error().testo();
    // The archive refuses the key: whatever it would encrypt now could not be read once the
    // right key is back, so it encrypts nothing.
    if (store.error().tipo() == storage::StorageError::Tipo::Cifratura) key_.reset();
    return;
  }
  store_.emplace(std::move(*store));
}

// Takes no lock although it changes error_ and store_, so the caller must already hold
// mutex_store_. Once damage is found the archive is closed for the rest of this object's life and
// its message stays in error_.
void StorageState::chiudi_se_danneggiato() {
  if (!store_) return;
  auto danno = store_->danno();
  if (!danno) return;
  error_ = danno->testo();
  std::fputs(fmt::format("{}\n", *error_).c_str(), stderr);
  store_.reset();
}

std::optional<std::string> StorageState::error() {
  std::lock_guard blocco(mutex_store_);
  return error_;
}

void StorageState::ricorda_avviso_elenco(std::optional<std::string> avviso) {
  std::lock_guard blocco(mutex_store_);
  avviso_elenco_ = std::move(avviso);
}

// Never fails towards the caller: a missing key gives nullopt silently, an unreadable file gives
// nullopt after a line on stderr.
std::optional<storage::preferenze::Preferenze> StorageState::preferenze() const {
  if (!key_ || !preferences_path_) return std::nullopt;
  auto lette = storage::preferenze::carica(*preferences_path_, key_->byte());
  if (!lette) {
    std::fputs(
        fmt::format("preferenze illeggibili, si riparte dai valori predefiniti: {}\n", lette.error().testo())
            .c_str(),
        stderr);
    return std::nullopt;
  }
  return std::move(*lette);
}

std::expected<vocabulary::Vocabolario, std::string> StorageState::vocabolario() const {
  if (!key_) return std::unexpected(std::string("Chiave locale non disponibile."));
  if (!vocabulary_path_) return std::unexpected(std::string("Percorso del vocabolario non disponibile."));
  auto letto =
      storage::preferenze::carica_json<mirvessa::vocabulary::Vocabolario>(*vocabulary_path_, key_->byte());
  if (!letto) return std::unexpected(letto.error().testo());
  if (!*letto) return mirvessa::vocabulary::Vocabolario{};
  return std::move(**letto);
}

std::expected<void, std::string> StorageState::salva_vocabolario(
    const mirvessa::vocabulary::Vocabolario& vocabolario) const {
  // The key is checked before the path, so after a failed key load the message speaks of the key
  // although both are unset.
  if (!key_) return std::unexpected(std::string("Chiave locale non disponibile."));
  if (!vocabulary_path_) return std::unexpected(std::string("Percorso del vocabolario non disponibile."));
  auto salvato = storage::preferenze::salva_json(*vocabulary_path_, key_->byte(), vocabolario);
  if (!salvato) return std::unexpected(salvato.error().testo());
  return {};
}

namespace {

// The answer of storage_status.
struct StatoArchivio {
  bool available = false;
  std::string key_source;
  std::optional<std::string> error;
  std::optional<std::string> warning;
};

// The member pointers tie each JSON name to its field; a new field must be listed here to appear
// in the answer.
constexpr auto campi_json(json::Di<StatoArchivio>) {
  using S = StatoArchivio;
  return json::tabella<S>("struct StatoArchivio", json::campo("available", &S::available),
                          json::campo("key_source", &S::key_source), json::campo("error", &S::error),
                          json::campo("warning", &S::warning));
}

}  // namespace

json::Ordinato StorageState::stato() {
  // Availability, error and warning are collected in one con_store call, while key_source_ is set
  // only in the constructor and can be read outside it.
  StatoArchivio stato = con_store([this](storage::DocumentStore* store) {
    return StatoArchivio{
        .available = store != nullptr, .key_source = {}, .error = error_, .warning = avviso_elenco_};
  });
  stato.key_source = key_source_;
  return json::a_json(stato);
}

}  // namespace mirvessa::desktop
