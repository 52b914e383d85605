// Ed25519 signatures (RFC 8032) bound to a signing context.
//
// The signed bytes are the context label, one 0x00 byte and the data, so a signature made for
// one purpose never verifies for another. The attestation signs; dictionary packs and update
// manifests are verified. Their signing side must use the same labels.
//
// Stateless; safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvessa::crypto::firma {

enum class ContestoFirma : std::uint8_t {
  Dizionari,      // "mirvessa-dizionari-v1"
  Aggiornamenti,  // "mirvessa-aggiornamenti-v1"
  Attestazioni,   // "mirvessa-attestazioni-v1"
};

inline constexpr std::size_t LUNGHEZZA_SEME = 32;
inline constexpr std::size_t LUNGHEZZA_CHIAVE_PUBBLICA = 32;
inline constexpr std::size_t LUNGHEZZA_FIRMA = 64;

using Seme = std::array<std::uint8_t, LUNGHEZZA_SEME>;  // the private key
using ChiavePubblica = std::array<std::uint8_t, LUNGHEZZA_CHIAVE_PUBBLICA>;

std::string_view etichetta(ContestoFirma contesto);

class FirmaError {
 public:
  enum class Tipo : std::uint8_t { ChiaveNonValida, FirmaMalformata, FirmaNonValida };

  static FirmaError chiave_non_valida(std::string dettaglio);
  static FirmaError firma_malformata(std::string dettaglio);
  static FirmaError firma_non_valida();

  Tipo tipo() const { return tipo_; }
  // ChiaveNonValida/FirmaMalformata: why the key or the signature text does not decode.
  const std::string& dettaglio() const { return dettaglio_; }
  // "Chiave non valida: …", "Firma malformata: …" or
  // "La firma non è valida per questo contenuto: …".
  std::string testo() const;

  bool operator==(const FirmaError&) const = default;

 private:
  FirmaError(Tipo tipo, std::string dettaglio) : tipo_(tipo), dettaglio_(std::move(dettaglio)) {}
  Tipo tipo_;
  std::string dettaglio_;
};

// Label, one 0x00 byte, then the data unchanged.
std::vector<std::uint8_t> messaggio(ContestoFirma contesto, std::span<const std::uint8_t> dati);

// 128 lower-case hexadecimal digits.
std::string firma(ContestoFirma contesto, const Seme& seme, std::span<const std::uint8_t> dati);

// The 32-byte compressed Edwards point of the seed's key.
ChiavePubblica chiave_pubblica_da_privata(const Seme& seme);

// Checks, in this order: the key decodes as a curve point (ChiaveNonValida), the text is
// hexadecimal in either case (FirmaMalformata), it holds exactly 64 bytes (FirmaMalformata
// "lunghezza diversa da 64 byte"), the signature matches (FirmaNonValida).
std::expected<void, FirmaError> verifica(ContestoFirma contesto, const ChiavePubblica& chiave_pubblica,
                                         std::span<const std::uint8_t> dati, std::string_view firma_hex);

inline std::span<const std::uint8_t> byte_di(std::string_view testo) {
  return {reinterpret_cast<const std::uint8_t*>(testo.data()), testo.size()};
}

}  // namespace mirvessa::crypto::firma
