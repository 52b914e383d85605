#include "pseudonymization/mapping.h"

#include <optional>

#include "crypto/crypto.h"

namespace mirvessa::pseudonymization {
namespace {

constexpr std::string_view CAMPI_MAPPING[] = {"mappings"};
constexpr std::string_view CAMPI_VOCE[] = {"placeholder", "original_value"};

std::expected<MappingEntry, json::JsonError> leggi_voce(const json::Valore& valore) {
  auto campi = json::Campi::di(valore, "struct MappingEntry", CAMPI_VOCE);
  if (!campi) return std::unexpected(std::move(campi.error()));
  static constexpr std::size_t TUTTI[] = {0, 1};
  if (auto presenti = campi->verifica_presenti(TUTTI); !presenti) return std::unexpected(presenti.error());
  auto placeholder = json::leggi_stringa(campi->richiesto(0)->get());
  if (!placeholder) return std::unexpected(std::move(placeholder.error()));
  auto original_value = json::leggi_stringa(campi->richiesto(1)->get());
  if (!original_value) return std::unexpected(std::move(original_value.error()));
  return MappingEntry{std::move(*placeholder), std::move(*original_value)};
}

// The tree holds copies of the original values.
void azzera_albero(json::Ordinato& albero) {
  for (json::Ordinato& voce : albero["mappings"]) {
    for (auto& [chiave_campo, campo] : voce.items()) crypto::azzera(campo.get_ref<std::string&>());
  }
}

}  // namespace

json::Ordinato to_json(const EntityMapping& mapping) {
  json::Ordinato voci = json::Ordinato::array();
  for (const MappingEntry& voce : mapping.mappings) {
    json::Ordinato oggetto = json::Ordinato::object();
    oggetto["placeholder"] = voce.placeholder;
    oggetto["original_value"] = voce.original_value;
    voci.push_back(std::move(oggetto));
  }
  json::Ordinato radice = json::Ordinato::object();
  radice["mappings"] = std::move(voci);
  return radice;
}

std::expected<std::string, MappingError> scrivi_json(const EntityMapping& mapping) {
  json::Ordinato albero = to_json(mapping);
  std::optional<std::string> testo = json::scrivi_se_utf8(albero);
  azzera_albero(albero);
  if (!testo) return std::unexpected(MappingError{});
  return std::move(*testo);
}

std::expected<EntityMapping, json::JsonError> leggi_mapping(const json::Valore& valore) {
  auto campi = json::Campi::di(valore, "struct EntityMapping", CAMPI_MAPPING);
  if (!campi) return std::unexpected(std::move(campi.error()));
  auto voci = campi->richiesto(0);
  if (!voci) return std::unexpected(std::move(voci.error()));
  auto lista = json::leggi_lista<MappingEntry>(voci->get(), leggi_voce);
  if (!lista) return std::unexpected(std::move(lista.error()));
  return EntityMapping{std::move(*lista)};
}

std::expected<EntityMapping, json::JsonError> leggi_mapping_da_testo(std::string_view testo) {
  auto valore = json::analizza(testo);
  if (!valore) return std::unexpected(std::move(valore.error()));
  auto mapping = leggi_mapping(*valore);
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
