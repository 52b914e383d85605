#include "crypto/payload_json.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace mirvessa::crypto {
namespace {

constexpr std::string_view CAMPI[] = {"ciphertext", "nonce"};

std::expected<std::vector<std::uint8_t>, json::JsonError> leggi_byte(const json::Valore& valore) {
  // A long ciphertext arrives as a byte array: copied whole, without a node per number.
  if (const std::vector<std::uint8_t>* byte = valore.byte()) return *byte;
  return json::leggi_lista<std::uint8_t>(valore, json::leggi_u8);
}

}  // namespace

std::expected<EncryptedPayload, json::JsonError> leggi_encrypted_payload(const json::Valore& valore) {
  auto campi = json::Campi::di(valore, "struct EncryptedPayload", CAMPI);
  if (!campi) return std::unexpected(std::move(campi.error()));
  static constexpr std::size_t TUTTI[] = {0, 1};
  if (auto presenti = campi->verifica_presenti(TUTTI); !presenti) return std::unexpected(presenti.error());

  const json::Valore& valore_ciphertext = campi->richiesto(0)->get();
  const json::Valore& valore_nonce = campi->richiesto(1)->get();
  auto ciphertext = leggi_byte(valore_ciphertext);
  if (!ciphertext) return std::unexpected(std::move(ciphertext.error()));
  auto nonce = leggi_byte(valore_nonce);
  if (!nonce) return std::unexpected(std::move(nonce.error()));
  if (nonce->size() != LUNGHEZZA_NONCE) {
    return std::unexpected(json::lunghezza_non_valida(valore_nonce, nonce->size(), "an array of length 12"));
  }

  EncryptedPayload payload;
  payload.ciphertext = std::move(*ciphertext);
  std::copy(nonce->begin(), nonce->end(), payload.nonce.begin());
  return payload;
}

std::expected<EncryptedPayload, json::JsonError> leggi_encrypted_payload(std::string_view testo) {
  auto valore = json::analizza(testo);
  if (!valore) return std::unexpected(std::move(valore.error()));
  return leggi_encrypted_payload(*valore);
}

}  // namespace mirvessa::crypto
