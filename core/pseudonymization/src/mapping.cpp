#include "pseudonymization/mapping.h"

#include <optional>

#include "crypto/crypto.h"

namespace mirvessa::pseudonymization {
namespace {

// The tree holds copies of the original values.
void azzera_albero(json::Ordinato& albero) {
  for (json::Ordinato& voce : albero["mappings"]) {
    for (auto& [chiave_campo, campo] : voce.items()) crypto::azzera(campo.get_ref<std::string&>());
  }
}

}  // namespace

std::expected<std::string, MappingError> scrivi_json(const EntityMapping& mapping) {
  json::Ordinato albero = json::a_json(mapping);
  std::optional<std::string> testo = json::scrivi_se_utf8(albero);
  azzera_albero(albero);
  if (!testo) return std::unexpected(MappingError{});
  return std::move(*testo);
}

std::expected<EntityMapping, json::JsonError> leggi_mapping_da_testo(std::string_view testo) {
  auto valore = json::analizza(testo);
  if (!valore) return std::unexpected(std::move(valore.error()));
  auto mapping = json::leggi<EntityMapping>(*valore);
  // The tree holds copies of the original values; they do not outlive the reading.
  valore->azzera();
  return mapping;
}

std::expected<EntityMapping, json::JsonError> leggi_mapping_da_byte(std::span<const std::uint8_t> byte) {
  // The JSON reader refuses text that is not UTF-8.
  return leggi_mapping_da_testo(std::string_view(reinterpret_cast<const char*>(byte.data()), byte.size()));
}

std::expected<EncryptedMapping, MappingError> EncryptedMapping::encrypt(const EntityMapping& mapping,
                                                                        const crypto::Chiave& chiave) {
  auto testo = scrivi_json(mapping);
  if (!testo) return std::unexpected(testo.error());
  EncryptedMapping sigillato(crypto::encrypt(chiave, *testo));
  crypto::azzera(*testo);
  return sigillato;
}

std::expected<EntityMapping, crypto::CryptoError> EncryptedMapping::decrypt(
    const crypto::Chiave& chiave) const {
  auto aperto = crypto::decrypt(chiave, payload_);
  if (!aperto) return std::unexpected(crypto::CryptoError{});
  auto mapping = leggi_mapping_da_byte(*aperto);
  crypto::azzera(*aperto);
  // The reader's cause would hint at the plaintext; a damaged mapping looks like a wrong key.
  if (!mapping) return std::unexpected(crypto::CryptoError{});
  return std::move(*mapping);
}

}  // namespace mirvessa::pseudonymization
