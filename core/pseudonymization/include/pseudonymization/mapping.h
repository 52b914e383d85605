// The mapping of a pseudonymised text: which original value each placeholder stands for.
//
// JSON form, compact, keys in this order:
//   {"mappings":[{"placeholder":"[PERSONA_1]","original_value":"Carla Verdi"}, …]}
// Readers also take an object as the array of its values in key order, skip unknown keys,
// refuse a key given twice and any non-blank text after the value; their errors give cause,
// line and column only, never the content.
//
// `EncryptedMapping` is the mapping sealed under a key, as a protection session holds it.
//
// Plain data and pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crypto/crypto.h"
#include "shared_types/json.h"

namespace mirvessa::pseudonymization {

struct MappingEntry {
  std::string placeholder;     // as written into the text, e.g. "[PERSONA_1]"
  std::string original_value;  // what restore puts back
  bool operator==(const MappingEntry&) const = default;
};

struct EntityMapping {
  std::vector<MappingEntry> mappings;
  bool operator==(const EntityMapping&) const = default;
};

constexpr auto campi_json(json::Di<MappingEntry>) {
  return json::tabella<MappingEntry>("struct MappingEntry",
                                     json::campo("placeholder", &MappingEntry::placeholder),
                                     json::campo("original_value", &MappingEntry::original_value));
}

constexpr auto campi_json(json::Di<EntityMapping>) {
  return json::tabella<EntityMapping>("struct EntityMapping",
                                      json::campo("mappings", &EntityMapping::mappings));
}

// Why a mapping could not be written: a placeholder or value that is not UTF-8 (a mapping
// built by a caller from bytes that were never checked).
class MappingError {
 public:
  std::string testo() const { return "Mapping non serializzabile: un valore non è testo UTF-8"; }
};

// The compact JSON text (json::testo_json), with the tree's copies of the values wiped.
std::expected<std::string, MappingError> scrivi_json(const EntityMapping& mapping);

// json::leggi<EntityMapping> of the text, with the tree's copies of the values wiped.
std::expected<EntityMapping, json::JsonError> leggi_mapping_da_testo(std::string_view testo);
// Also requires the bytes to be UTF-8.
std::expected<EntityMapping, json::JsonError> leggi_mapping_da_byte(std::span<const std::uint8_t> byte);

class EncryptedMapping {
 public:
  explicit EncryptedMapping(crypto::EncryptedPayload payload) : payload_(std::move(payload)) {}

  // The mapping's JSON under a fresh nonce; the plaintext is wiped once sealed. Fails only for
  // a mapping holding text that is not UTF-8.
  static std::expected<EncryptedMapping, MappingError> encrypt(const EntityMapping& mapping,
                                                               const crypto::Chiave& chiave);
  // CryptoError alike for a wrong key, an altered payload and a plaintext that is not a mapping.
  std::expected<EntityMapping, crypto::CryptoError> decrypt(const crypto::Chiave& chiave) const;

  const crypto::EncryptedPayload& payload() const { return payload_; }

 private:
  crypto::EncryptedPayload payload_;
};

}  // namespace mirvessa::pseudonymization
