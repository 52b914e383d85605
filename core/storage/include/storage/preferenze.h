// Small records kept on disk encrypted, one record per file, and the encrypted text form in
// which secret texts travel and rest.
//
// Encrypted text form (also the whole content of an `.enc` file):
//
//   <Base64 of the 12-byte nonce: 16 chars> "." <Base64 of AES-256-GCM ciphertext + 16-byte tag>
//
// Standard alphabet with "=" padding, canonical only; nothing else (no version, no key id, no
// line break). An `.enc` file has mode 0600 and is replaced atomically through a temporary file
// of its own in the same directory (file_posix::FileNuovo).
//
// Files kept this way in the data directory: "preferenze.enc" (`Preferenze`), "vocabolario.enc",
// "ai_chiavi.enc", "aggiornamenti.enc" (records of their owners, through carica_json/salva_json).
//
// No state. Reading and writing are safe from any thread and any process; a change made of a
// read and a rewrite (read-modify-write) holds the file's lock (blocca) from the read to the
// rewrite, or a change made by another writer in between is lost.
#pragma once

#include <concepts>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crypto/crypto.h"
#include "file_posix/blocco.h"
#include "shared_types/json.h"

namespace mirvessa::storage::preferenze {

inline constexpr std::string_view FILE_PREFERENZE = "preferenze.enc";
inline constexpr std::string_view FILE_VOCABOLARIO = "vocabolario.enc";
inline constexpr std::string_view FILE_AI_CHIAVI = "ai_chiavi.enc";
inline constexpr std::string_view FILE_AGGIORNAMENTI = "aggiornamenti.enc";

// The same variants and texts serve every file of this module, whatever record it holds.
class PreferenzeError {
 public:
  enum class Tipo : std::uint8_t { Lettura, Scrittura, Cifratura, Corrotto };

  PreferenzeError(Tipo tipo, std::string dettaglio) : tipo_(tipo), dettaglio_(std::move(dettaglio)) {}

  static PreferenzeError lettura(std::string dettaglio) { return {Tipo::Lettura, std::move(dettaglio)}; }
  static PreferenzeError scrittura(std::string dettaglio) { return {Tipo::Scrittura, std::move(dettaglio)}; }
  static PreferenzeError cifratura(std::string dettaglio) { return {Tipo::Cifratura, std::move(dettaglio)}; }
  static PreferenzeError corrotto(std::string dettaglio) { return {Tipo::Corrotto, std::move(dettaglio)}; }

  Tipo tipo() const { return tipo_; }
  const std::string& dettaglio() const { return dettaglio_; }

  // "Errore nella lettura delle preferenze: ", "Errore nella scrittura delle preferenze: ",
  // "Errore di cifratura/de-cifratura: " or "Preferenze corrotte o manomesse: ", then the detail.
  std::string testo() const;

  bool operator==(const PreferenzeError&) const = default;

 private:
  Tipo tipo_;
  std::string dettaglio_;
};

// The user's settings. JSON: compact, keys in declaration order; on reading all five keys are
// required, a repeated key is an error, unknown keys are skipped.
struct Preferenze {
  std::uint32_t schema_version = 1;
  std::vector<std::string> dizionari_attivi;  // identifiers of the active dictionaries
  std::string lingua_interfaccia = "it";
  std::string lingua_analisi = "it";
  std::string tema = "automatico";

  bool operator==(const Preferenze&) const = default;
};

constexpr auto campi_json(json::Di<Preferenze>) {
  using P = Preferenze;
  return json::tabella<P>("struct Preferenze", json::Forma{.array_ammesso = false},
                          json::campo("schema_version", &P::schema_version),
                          json::campo("dizionari_attivi", &P::dizionari_attivi),
                          json::campo("lingua_interfaccia", &P::lingua_interfaccia),
                          json::campo("lingua_analisi", &P::lingua_analisi), json::campo("tema", &P::tema));
}

// Text -> encrypted text form under a fresh nonce. Never fails; the error type is kept so that
// callers treat it like the other operations of the module.
std::expected<std::string, PreferenzeError> cifra_stringa(const crypto::Chiave& chiave,
                                                          std::string_view testo);

// Encrypted text form -> text. Errors (lower-case details): Corrotto "formato non riconosciuto",
// "nonce non decodificabile: …", "nonce di lunghezza errata", "contenuto non decodificabile: …",
// "contenuto non UTF-8: …"; Cifratura "decifratura fallita".
std::expected<std::string, PreferenzeError> decifra_stringa(const crypto::Chiave& chiave,
                                                            std::string_view cifrato);

// Encrypts `contenuto` and replaces the file at `percorso` atomically, creating missing
// directories with mode 0700. Every failure is Scrittura; the previous file stays whole.
std::expected<void, PreferenzeError> scrivi_cifrato(const std::filesystem::path& percorso,
                                                    const crypto::Chiave& chiave, std::string_view contenuto);

// The lock of the file at `percorso` across processes and threads, held while the result lives:
// flock on "." + name + ".lock" beside it (created, with the directory, when missing). Every
// read-modify-write of a settings file takes it before its fresh read and keeps it past the
// rewrite. A failure is Scrittura "Impossibile bloccare il file: …" or "Impossibile creare la
// directory: …".
std::expected<file_posix::BloccoFile, PreferenzeError> blocca(const std::filesystem::path& percorso);

// nullopt when the file is absent (reading never creates anything); otherwise the decrypted
// text, with the same checks as decifra_stringa and capitalised file details ("Formato del file
// non riconosciuto", "Nonce …", "Contenuto …", "Decifratura fallita"); Lettura "Lettura
// fallita: …" when the file cannot be read as UTF-8 text.
std::expected<std::optional<std::string>, PreferenzeError> leggi_cifrato(
    const std::filesystem::path& percorso, const crypto::Chiave& chiave);

namespace dettaglio {
using LettoreJson = std::function<std::expected<void, json::JsonError>(const json::Valore&)>;
// false when the file is absent; otherwise the parsed content has been handed to `leggi`.
// A parse or `leggi` failure is Corrotto "Contenuto non interpretabile: " + the reader's text.
std::expected<bool, PreferenzeError> carica_valore(const std::filesystem::path& percorso,
                                                   const crypto::Chiave& chiave, const LettoreJson& leggi);
std::expected<void, PreferenzeError> salva_valore(const std::filesystem::path& percorso,
                                                  const crypto::Chiave& chiave, const json::Ordinato& valore);
}  // namespace dettaglio

// A record kept through carica_json/salva_json: read and written through its field table.
template <typename T>
concept RecordJson = json::ConTabella<T>;

// nullopt when the file is absent.
template <RecordJson T>
std::expected<std::optional<T>, PreferenzeError> carica_json(const std::filesystem::path& percorso,
                                                             const crypto::Chiave& chiave) {
  std::optional<T> record;
  auto letto = dettaglio::carica_valore(
      percorso, chiave, [&record](const json::Valore& valore) -> std::expected<void, json::JsonError> {
        auto risultato = json::leggi<T>(valore);
        if (!risultato) return std::unexpected(std::move(risultato.error()));
        record.emplace(std::move(*risultato));
        return {};
      });
  if (!letto) return std::unexpected(std::move(letto.error()));
  return record;
}

template <RecordJson T>
std::expected<void, PreferenzeError> salva_json(const std::filesystem::path& percorso,
                                                const crypto::Chiave& chiave, const T& record) {
  return dettaglio::salva_valore(percorso, chiave, json::a_json(record));
}

inline std::expected<std::optional<Preferenze>, PreferenzeError> carica(const std::filesystem::path& percorso,
                                                                        const crypto::Chiave& chiave) {
  return carica_json<Preferenze>(percorso, chiave);
}

inline std::expected<void, PreferenzeError> salva(const std::filesystem::path& percorso,
                                                  const crypto::Chiave& chiave,
                                                  const Preferenze& preferenze) {
  return salva_json(percorso, chiave, preferenze);
}

}  // namespace mirvessa::storage::preferenze
