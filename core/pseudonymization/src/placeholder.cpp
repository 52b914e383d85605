/*
 * Numbers placeholders of the form "[L_N]" with one counter per label, passing over numbers whose
 * L_N already stands in the texts it is given. Each text is scanned once for "_" followed by a
 * digit; a label's numbers are worked out from those places only when that label is asked for. To
 * continue an earlier mapping, parti_da has to run before the first placeholder is generated,
 * since it lifts the counters to the numbers in use.
 */
#include "pseudonymization/placeholder.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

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

// The digits of a number in decimal: never more than this many for 64 bits.
constexpr std::size_t CIFRE_MASSIME = 20;

NomiPresenti::NomiPresenti(std::string_view testo) : primo_(testo) {
  leggi(0);
}

void NomiPresenti::aggiungi(std::string_view testo) {
  altri_.emplace_back(testo);
  // Index 0 is the constructor's text, so the size after the insertion is the index of the text
  // just added.
  leggi(altri_.size());
}

void NomiPresenti::leggi(std::size_t indice) {
  const std::string_view letto = testo(indice);
  for (std::size_t pos = letto.find('_'); pos != std::string_view::npos; pos = letto.find('_', pos + 1)) {
    // Guarantees a digit after each recorded "_"; presente relies on it when it reads the front of
    // the digits.
    if (pos + 1 < letto.size() && letto[pos + 1] >= '0' && letto[pos + 1] <= '9')
      tracce_.push_back({indice, pos});
  }
}

bool NomiPresenti::presente(std::string_view etichetta, std::uint64_t numero) {
  // A label asked for the first time starts at trace 0, so it also catches up on texts added
  // earlier.
  PerEtichetta& voce = etichette_[std::string(etichetta)];
  // The traces read since the label was last asked for: each number a prefix of the digits after
  // the label's "_" gives, in decimal without leading zeros (or "0" itself).
  for (; voce.tracce_lette < tracce_.size(); ++voce.tracce_lette) {
    const Traccia traccia = tracce_[voce.tracce_lette];
    const std::string_view dove = testo(traccia.testo);
    // The length test comes first: without it the subtraction would wrap for a "_" too near the
    // start.
    if (traccia.trattino < etichetta.size() ||
        dove.substr(traccia.trattino - etichetta.size(), etichetta.size()) != etichetta) {
      continue;
    }
    const std::string_view cifre = dove.substr(traccia.trattino + 1, CIFRE_MASSIME);
    // Generated numbers have no leading zeros, so "L_07" contains L_0 but not L_7.
    if (cifre.front() == '0') {
      voce.numeri.insert(0);
      continue;
    }
    std::uint64_t valore = 0;
    for (const char c : cifre) {
      if (c < '0' || c > '9') break;
      const auto cifra = static_cast<std::uint64_t>(c - '0');
      // Stops before the multiplication can overflow; the shorter prefixes already inserted stay.
      if (valore > (UINT64_MAX - cifra) / 10) break;
      valore = valore * 10 + cifra;
      // "L_123" contains L_1, L_12 and L_123, so 1, 12 and 123 all count as present.
      voce.numeri.insert(valore);
    }
  }
  return voce.numeri.contains(numero);
}

std::uint64_t PlaceholderGenerator::prossimo(std::string_view etichetta) {
  return ++contatori_[std::string(etichetta)];
}

std::string PlaceholderGenerator::generate_placeholder(EntityCategory categoria) {
  const std::string_view etichetta = placeholder_label(categoria);
  return fmt::format("[{}_{}]", etichetta, prossimo(etichetta));
}

std::string PlaceholderGenerator::generate_placeholder_libero(EntityCategory categoria,
                                                              std::string_view testo) {
  NomiPresenti presenti(testo);
  return generate_placeholder_libero(categoria, presenti, {});
}

// A candidate "[L_N]" occurs in a text exactly when its inner name L_N does, which is what the
// index answers.
std::string PlaceholderGenerator::generate_placeholder_libero(EntityCategory categoria,
                                                              NomiPresenti& presenti,
                                                              std::string_view valore_nuovo) {
  const std::string_view etichetta = placeholder_label(categoria);
  NomiPresenti nel_valore(valore_nuovo);
  for (std::size_t tentativo = 0; tentativo < MASSIMO_CANDIDATI_LIBERI; ++tentativo) {
    const std::uint64_t numero = prossimo(etichetta);
    // The new value has its own index because pseudonymize_da adds it to `presenti` only after
    // this choice. A number found present is spent, as the counter never steps back.
    if (presenti.presente(etichetta, numero) || nel_valore.presente(etichetta, numero)) continue;
    return fmt::format("[{}_{}]", etichetta, numero);
  }
  // After MASSIMO_CANDIDATI_LIBERI numbers found present, the next one is given without a lookup,
  // which bounds the search.
  return generate_placeholder(categoria);
}

void PlaceholderGenerator::parti_da(const EntityMapping& mapping) {
  for (const MappingEntry& voce : mapping.mappings) {
    const interno::Parti parti = interno::parti_di(voce.placeholder);
    if (!parti.ha_separatore) continue;
    const std::optional<std::uint64_t> numero = numero_di(parti.numero);
    if (!numero) continue;
    std::uint64_t& contatore = contatori_[std::string(parti.etichetta)];
    // Entries may come in any order: 7 and then 3 leave the counter at 7, and the next number is
    // 8.
    contatore = std::max(contatore, *numero);
  }
}

}  // namespace mirvessa::pseudonymization
