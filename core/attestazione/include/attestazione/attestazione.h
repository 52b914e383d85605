// The attestation: a signed statement that one file was analysed on this installation and how
// many personal data of each category were replaced in it. It never holds a replaced value.
//
// The record (`Contenuto`) is written in two JSON forms: the compact one, whose bytes are what
// is signed, and the indented `Attestazione` saved beside the readable document. The signing
// seed and the installation identity come from the device key through two fixed labels, so
// one key always gives the same public key and identity.
//
// Every function here is pure; safe from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crypto/capacita.h"
#include "crypto/crypto.h"
#include "crypto/firma.h"
#include "shared_types/entity.h"
#include "shared_types/json.h"

namespace mirvessa::attestazione {

// The derivation labels. Constants for ever: another text changes every installation's
// signing key, public key and identity.
inline constexpr std::string_view ETICHETTA_FIRMA = "mirvessa-attestazione-chiave-v1";
inline constexpr std::string_view ETICHETTA_IDENTITA = "mirvessa-attestazione-installazione-v1";
static_assert(ETICHETTA_FIRMA.size() == 31 && ETICHETTA_IDENTITA.size() == 38);

// How the analysed text was obtained; in JSON its variant name.
enum class Provenienza : std::uint8_t { TestoDelDocumento, RiconoscimentoOttico };
std::string_view nome_variante(Provenienza provenienza);
std::span<const std::string_view> varianti_json(Provenienza);

struct ConteggioCategoria {
  std::string categoria;  // variant name of the category, e.g. "CodiceFiscale"
  std::uint64_t quante = 0;
  std::uint64_t con_cifra_di_controllo = 0;  // of which the check digit was verified

  bool operator==(const ConteggioCategoria&) const = default;
};

constexpr auto campi_json(json::Di<ConteggioCategoria>) {
  using C = ConteggioCategoria;
  return json::tabella<C>("struct ConteggioCategoria", json::campo("categoria", &C::categoria),
                          json::campo("quante", &C::quante),
                          json::campo("con_cifra_di_controllo", &C::con_cifra_di_controllo));
}

// The signed content, fields in the order both JSON forms write them.
struct Contenuto {
  std::uint32_t versione_formato = 1;
  std::string nome_documento;
  std::string impronta_documento;  // SHA-256 of the file, 64 lower-case hex digits
  std::string quando;              // RFC 3339
  Provenienza provenienza = Provenienza::TestoDelDocumento;
  std::vector<ConteggioCategoria> categorie;  // ascending byte order of `categoria`
  std::uint64_t totale_occorrenze = 0;
  bool revisionato_da_persona = false;
  std::string installazione;  // "xxxx-xxxx-xxxx"

  bool operator==(const Contenuto&) const = default;
};

constexpr auto campi_json(json::Di<Contenuto>) {
  using C = Contenuto;
  return json::tabella<C>("struct Contenuto", json::campo("versione_formato", &C::versione_formato),
                          json::campo("nome_documento", &C::nome_documento),
                          json::campo("impronta_documento", &C::impronta_documento),
                          json::campo("quando", &C::quando), json::campo("provenienza", &C::provenienza),
                          json::campo("categorie", &C::categorie),
                          json::campo("totale_occorrenze", &C::totale_occorrenze),
                          json::campo("revisionato_da_persona", &C::revisionato_da_persona),
                          json::campo("installazione", &C::installazione));
}

struct Attestazione {
  Contenuto contenuto;
  std::string firma;            // 128 lower-case hex digits
  std::string chiave_pubblica;  // 64 lower-case hex digits
};

constexpr auto campi_json(json::Di<Attestazione>) {
  return json::tabella<Attestazione>("struct Attestazione",
                                     json::campo("contenuto", &Attestazione::contenuto),
                                     json::campo("firma", &Attestazione::firma),
                                     json::campo("chiave_pubblica", &Attestazione::chiave_pubblica));
}

// One entry per category of the findings (only `category` and `deterministically_validated`
// are read; every finding passed in counts). The texts are copied.
Contenuto componi(std::string_view nome_documento, std::string_view impronta_documento,
                  std::string_view quando, Provenienza provenienza, std::span<const DetectedEntity> entita,
                  bool revisionato, std::string_view installazione);

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string impronta(std::span<const std::uint8_t> byte);
std::string impronta(const crypto::capacita::Digest& digest);

// The seed, unchanged, and the installation identity: the first six bytes of the identity
// digest as three groups of four lower-case hex digits joined by "-".
std::pair<crypto::firma::Seme, std::string> identita_da_derivati(
    const crypto::firma::Seme& seme, const crypto::capacita::Digest& digest_identita);

// The identity of a device key, computed from the key alone: the same text the command writes.
std::string impronta_installazione(const crypto::Chiave& chiave_dispositivo);

// Signs the compact form under the attestation context. Fails only when a text of the content
// is not valid UTF-8 (the writer's message).
std::expected<Attestazione, std::string> firma(const Contenuto& contenuto, const crypto::firma::Seme& seme);

// The Italian name of a category in the readable document; any other name is returned as given.
std::string_view nome_leggibile(std::string_view categoria);

// The compact form of the content: the signed bytes.
std::expected<std::string, std::string> scrivi_compatto(const Contenuto& contenuto);
// The indented form of the record, two spaces per level, no final newline.
std::expected<std::string, std::string> scrivi_indentato(const Attestazione& attestazione);

}  // namespace mirvessa::attestazione
