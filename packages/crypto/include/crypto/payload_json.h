// The JSON reader of `EncryptedPayload`, the form in which dictionary packs carry their
// encrypted content (the program never writes one):
//   {"ciphertext":[0..255, …],"nonce":[12 integers 0..255]}   or   [[…ciphertext…],[…nonce…]]
// Both keys required, a repeated key refused, other keys ignored, only white space after the
// value. Errors name the cause, line and column, never the content.
//
// Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "crypto/crypto.h"
#include "shared_types/json.h"

namespace mirvessa::crypto {

// An array of byte values; a long one, kept by the JSON reader as its bytes, is copied whole.
struct ByteJson {
  static std::expected<std::vector<std::uint8_t>, json::JsonError> leggi(const json::Valore& valore);
  static json::Ordinato scrivi(const std::vector<std::uint8_t>& byte) { return byte; }
};

// The nonce: exactly LUNGHEZZA_NONCE byte values ("invalid length N, expected an array of
// length 12").
struct NonceJson {
  static std::expected<Nonce, json::JsonError> leggi(const json::Valore& valore);
  static json::Ordinato scrivi(const Nonce& nonce) { return nonce; }
};

constexpr auto campi_json(json::Di<EncryptedPayload>) {
  return json::tabella<EncryptedPayload>("struct EncryptedPayload",
                                         json::campo<ByteJson>("ciphertext", &EncryptedPayload::ciphertext),
                                         json::campo<NonceJson>("nonce", &EncryptedPayload::nonce));
}

// json::leggi_testo<EncryptedPayload>.
std::expected<EncryptedPayload, json::JsonError> leggi_encrypted_payload(std::string_view testo);

}  // namespace mirvessa::crypto
