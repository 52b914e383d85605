// Authenticated encryption (AES-256-GCM, fresh random 12-byte nonce, no associated data) and
// random keys, over OpenSSL 3.
//
// Stateless; safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirvessa::crypto {

inline constexpr std::size_t LUNGHEZZA_CHIAVE = 32;
inline constexpr std::size_t LUNGHEZZA_NONCE = 12;
inline constexpr std::size_t LUNGHEZZA_TAG = 16;

using Chiave = std::array<std::uint8_t, LUNGHEZZA_CHIAVE>;
using Nonce = std::array<std::uint8_t, LUNGHEZZA_NONCE>;

struct EncryptedPayload {
  std::vector<std::uint8_t> ciphertext;  // ciphertext followed by the 16-byte tag
  Nonce nonce{};
  bool operator==(const EncryptedPayload&) const = default;
};

// The single failure of decrypt: no detail (wrong key, altered data, tag or nonce look alike).
struct CryptoError {
  bool operator==(const CryptoError&) const = default;
};

// 32 bytes from the operating system's random source.
Chiave generate_key();

EncryptedPayload encrypt(const Chiave& chiave, std::span<const std::uint8_t> plaintext);
inline EncryptedPayload encrypt(const Chiave& chiave, std::string_view plaintext) {
  return encrypt(chiave, std::span(reinterpret_cast<const std::uint8_t*>(plaintext.data()), plaintext.size()));
}

std::expected<std::vector<std::uint8_t>, CryptoError> decrypt(const Chiave& chiave,
                                                              const EncryptedPayload& payload);

// Overwrites the bytes with zeros by stores the compiler may not remove.
void azzera(std::span<std::uint8_t> byte);
void azzera(std::string& testo);
void azzera(std::vector<std::uint8_t>& byte);

}  // namespace mirvessa::crypto
