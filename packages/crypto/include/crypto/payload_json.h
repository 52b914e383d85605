// The JSON reader of `EncryptedPayload`, the form in which dictionary packs carry their
// encrypted content (there is no writer):
//   {"ciphertext":[0..255, …],"nonce":[12 integers 0..255]}   or   [[…ciphertext…],[…nonce…]]
// Both keys required, a repeated key refused, other keys ignored, only white space after the
// value. Errors name the cause, line and column, never the content.
//
// Pure; safe from any thread.
#pragma once

#include <expected>
#include <string_view>

#include "crypto/crypto.h"
#include "shared_types/json.h"

namespace mirvessa::crypto {

std::expected<EncryptedPayload, json::JsonError> leggi_encrypted_payload(const json::Valore& valore);
std::expected<EncryptedPayload, json::JsonError> leggi_encrypted_payload(std::string_view testo);

}  // namespace mirvessa::crypto
