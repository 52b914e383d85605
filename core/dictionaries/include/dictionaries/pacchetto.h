// Dictionary packs: the file in which a dictionary reaches the program.
//
//   {"manifest":{…12 members…},"contenuto":"<DictionarySource JSON text>","firma":"<128 hex>",
//    "cifrato":false}
//
// The content may be encrypted (AES-256-GCM; `contenuto` is then the JSON text of an
// EncryptedPayload), the manifest names the minimum program version, and an Ed25519 signature
// under the dictionary context covers the manifest and the opened content:
//
//   "mirvessa-dizionari-v1" 0x00 <compact manifest JSON> 0x00 <content>
//
// A loader calls, per pack: `leggi_pacchetto`, `decifra_pacchetto`, `verifica_pacchetto`, then
// Dictionary::from_json on `contenuto`. Nothing here prints or keeps state.
//
// Pure; safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/crypto.h"
#include "crypto/firma.h"
#include "shared_types/json.h"

namespace mirvessa::dictionaries::pacchetto {

inline constexpr std::uint32_t VERSIONE_FORMATO = 1;

enum class Canale : std::uint8_t { Stable, Beta, Partner };

struct ManifestPacchetto {
  std::uint32_t versione_formato = VERSIONE_FORMATO;
  std::string id;
  std::string nome;
  std::string versione;
  std::string lingua;
  std::string settore;
  std::string pubblicato_il;  // never parsed
  std::string app_minima;     // dotted, see versione_sufficiente
  Canale canale = Canale::Stable;
  std::string impronta_contenuto;  // FNV-1a 64 of the opened content, 16 lower-case hex digits
  std::string licenza;
  std::optional<std::string> note;  // absent and null alike

  bool operator==(const ManifestPacchetto&) const = default;
};

struct PacchettoDizionario {
  ManifestPacchetto manifest;
  std::string contenuto;
  std::string firma;  // empty or blank: not signed
  bool cifrato = false;

  bool operator==(const PacchettoDizionario&) const = default;
};

std::span<const std::string_view> varianti_json(Canale);

// The manifest's twelve keys in this order are also the signed bytes (contenuto_da_firmare). On
// reading, the channel and the note are read after the other fields.
constexpr auto campi_json(json::Di<ManifestPacchetto>) {
  using M = ManifestPacchetto;
  return json::tabella<M>(
      "struct ManifestPacchetto", json::campo("versione_formato", &M::versione_formato),
      json::campo("id", &M::id), json::campo("nome", &M::nome), json::campo("versione", &M::versione),
      json::campo("lingua", &M::lingua), json::campo("settore", &M::settore),
      json::campo("pubblicato_il", &M::pubblicato_il), json::campo("app_minima", &M::app_minima),
      json::campo("canale", &M::canale).letto_dopo(),
      json::campo("impronta_contenuto", &M::impronta_contenuto), json::campo("licenza", &M::licenza),
      json::campo("note", &M::note).letto_dopo());
}

constexpr auto campi_json(json::Di<PacchettoDizionario>) {
  using P = PacchettoDizionario;
  return json::tabella<P>("struct PacchettoDizionario", json::Forma{.ultimo_omettibile = true},
                          json::campo("manifest", &P::manifest), json::campo("contenuto", &P::contenuto),
                          json::campo("firma", &P::firma), json::facoltativo("cifrato", &P::cifrato));
}

// Reads a whole pack file. Objects or arrays of the values in field order (the manifest as
// exactly twelve, the pack as three or four); unknown keys ignored; a repeated key, a wrong
// type or an unknown channel refused with the reader's message.
std::expected<PacchettoDizionario, json::JsonError> leggi_pacchetto(std::string_view testo);

class PacchettoError {
 public:
  enum class Tipo : std::uint8_t {
    NonInterpretabile,
    FormatoNonSupportato,
    VersioneInsufficiente,
    ContenutoAlterato,
    Firma,
    NonApribile,
    NonFirmato,
  };

  static PacchettoError non_interpretabile(std::string dettaglio);
  static PacchettoError formato_non_supportato(std::uint32_t trovato, std::uint32_t atteso);
  static PacchettoError versione_insufficiente(std::string richiesta, std::string corrente);
  static PacchettoError contenuto_alterato();
  static PacchettoError firma(crypto::firma::FirmaError errore);
  static PacchettoError non_apribile(std::string dettaglio);
  static PacchettoError non_firmato();

  Tipo tipo() const { return tipo_; }
  // The carried signature error (Tipo::Firma only).
  const std::optional<crypto::firma::FirmaError>& errore_firma() const { return errore_firma_; }
  // The complete Italian message.
  std::string testo() const;

  bool operator==(const PacchettoError&) const = default;

 private:
  PacchettoError(Tipo tipo, std::string primo = {}, std::string secondo = {})
      : tipo_(tipo), primo_(std::move(primo)), secondo_(std::move(secondo)) {}
  Tipo tipo_;
  std::string primo_;
  std::string secondo_;
  std::optional<crypto::firma::FirmaError> errore_firma_;
};

// Opens an encrypted pack in place (`contenuto` becomes the plain text, `cifrato` false). A pack
// that is not encrypted is left alone, with or without a key. `chiave` nullptr: no opening key.
// Failures are NonApribile; the pack is then left exactly as it was.
std::expected<void, PacchettoError> decifra_pacchetto(PacchettoDizionario& pacchetto,
                                                      const crypto::Chiave* chiave);

// Checks, in order, stopping at the first failure: the format version, the minimum program
// version against `versione_corrente`, the content's fingerprint, the presence of a signature
// (an unsigned pack passes only with `accetta_non_firmati`), then the signature against each
// trusted key in order. Call after decifra_pacchetto.
std::expected<void, PacchettoError> verifica_pacchetto(
    const PacchettoDizionario& pacchetto, std::span<const crypto::firma::ChiavePubblica> chiavi_fidate,
    std::string_view versione_corrente, bool accetta_non_firmati);

// The compact manifest JSON (twelve members in field order, `note` written as null when absent),
// one 0x00 byte, then the content's bytes. The signature context comes on top of these.
std::expected<std::vector<std::uint8_t>, PacchettoError> contenuto_da_firmare(
    const ManifestPacchetto& manifest, std::string_view contenuto);

// Exactly 64 hexadecimal digits (either case, nothing around them) as 32 bytes: a trusted key
// or an opening key written out. None for any other text.
std::optional<std::array<std::uint8_t, 32>> trentadue_byte_da_hex(std::string_view hex);

// FNV-1a 64 of the bytes as 16 lower-case hex digits.
std::string impronta_contenuto(std::string_view contenuto);

// The first three dot-separated pieces of a version, trimmed, each an unsigned 32-bit decimal
// (an optional leading "+"); a missing or unreadable piece counts 0.
std::array<std::uint32_t, 3> parti(std::string_view versione);
// True when the current version is at least the minimum, compared piece by piece.
bool versione_sufficiente(std::string_view corrente, std::string_view minima);

}  // namespace mirvessa::dictionaries::pacchetto
