#include "pseudonymization/placeholder.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "nome_interno.h"

namespace mirvessa::pseudonymization {
namespace {

// Digits, optionally after a single "+", within 64 bits.
std::optional<std::uint64_t> numero_di(std::string_view testo) {
  if (testo.starts_with('+')) testo.remove_prefix(1);
  if (testo.empty() || testo.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t numero = 0;
  const auto [fine, errore] = std::from_chars(testo.data(), testo.data() + testo.size(), numero);
  if (errore != std::errc{} || fine != testo.data() + testo.size()) return std::nullopt;
  return numero;
}

}  // namespace

std::string PlaceholderGenerator::generate_placeholder(EntityCategory categoria) {
  const std::string_view etichetta = placeholder_label(categoria);
  std::uint64_t& contatore = contatori_[std::string(etichetta)];
  ++contatore;
  return fmt::format("[{}_{}]", etichetta, contatore);
}

namespace {

bool contiene(std::string_view dove, std::string_view candidato) {
  return dove.find(candidato) != std::string_view::npos ||
         dove.find(interno::nome_interno(candidato)) != std::string_view::npos;
}

}  // namespace

std::string PlaceholderGenerator::generate_placeholder_libero(EntityCategory categoria,
                                                              std::string_view testo) {
  return generate_placeholder_libero(categoria, testo, {}, {});
}

std::string PlaceholderGenerator::generate_placeholder_libero(EntityCategory categoria,
                                                              std::string_view testo,
                                                              std::span<const MappingEntry> gia_mappati,
                                                              std::string_view valore_nuovo) {
  for (std::size_t tentativo = 0; tentativo < MASSIMO_CANDIDATI_LIBERI; ++tentativo) {
    std::string candidato = generate_placeholder(categoria);
    if (contiene(testo, candidato) || contiene(valore_nuovo, candidato)) continue;
    if (std::ranges::any_of(gia_mappati, [&](const MappingEntry& voce) {
          return contiene(voce.original_value, candidato);
        })) {
      continue;
    }
    return candidato;
  }
  return generate_placeholder(categoria);
}

void PlaceholderGenerator::parti_da(const EntityMapping& mapping) {
  for (const MappingEntry& voce : mapping.mappings) {
    const interno::Parti parti = interno::parti_di(voce.placeholder);
    if (!parti.ha_separatore) continue;
    const std::optional<std::uint64_t> numero = numero_di(parti.numero);
    if (!numero) continue;
    std::uint64_t& contatore = contatori_[std::string(parti.etichetta)];
    contatore = std::max(contatore, *numero);
  }
}

}  // namespace mirvessa::pseudonymization
