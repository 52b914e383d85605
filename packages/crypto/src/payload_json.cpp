/*
 * Turns JSON values into byte lists and fixed-length nonces, and JSON text into a whole encrypted
 * payload. The nonce reader builds on the byte reader and passes its error on.
 */
#include "crypto/payload_json.h"

#include <algorithm>

namespace mirvessa::crypto {

std::expected<std::vector<std::uint8_t>, json::JsonError> ByteJson::leggi(const json::Valore& valore) {
  // A long ciphertext arrives as a byte array: copied whole, without a node per number.
  if (const std::vector<std::uint8_t>* byte = valore.byte()) return *byte;
  return json::leggi_lista<std::uint8_t>(valore, json::leggi_u8);
}

std::expected<Nonce, json::JsonError> NonceJson::leggi(const json::Valore& valore) {
  auto byte = ByteJson::leggi(valore);
  if (!byte) return std::unexpected(std::move(byte.error()));
  // Must come before the copy: the nonce has a fixed size, so a longer list would be written past
  // its end and a shorter one would leave zeros.
  if (byte->size() != LUNGHEZZA_NONCE)
    return std::unexpected(json::lunghezza_non_valida(valore, byte->size(), "an array of length 12"));
  Nonce nonce{};
  std::copy(byte->begin(), byte->end(), nonce.begin());
  return nonce;
}

std::expected<EncryptedPayload, json::JsonError> leggi_encrypted_payload(std::string_view testo) {
  return json::leggi_testo<EncryptedPayload>(testo);
}

}  // namespace mirvessa::crypto
