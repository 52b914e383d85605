// The finding a structure detector makes from a value's place in the text: High, never validated,
// no proposed placeholder, `original_value` the text of the span.
#pragma once

#include <charconv>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "shared_types/entity.h"

namespace mirvessa::detection::strutture {

inline DetectedEntity trovata_di_struttura(std::string_view testo, std::string id, EntityCategory categoria,
                                           std::size_t inizio, std::size_t fine) {
  DetectedEntity e;
  e.id = std::move(id);
  e.category = categoria;
  e.original_value = std::string(testo.substr(inizio, fine - inizio));
  e.start = inizio;
  e.end = fine;
  e.source = DetectionSource::DeterministicRule;
  e.confidence = ConfidenceLevel::High;
  e.deterministically_validated = false;
  e.review_status = ReviewStatus::Pending;
  return e;
}

// The id "{prefisso}-{inizio}-{fine}" of the detectors that name a finding by its span.
inline std::string id_di_span(std::string_view prefisso, std::size_t inizio, std::size_t fine) {
  // Built in one allocation: the detectors name a finding every few bytes of a dense text.
  constexpr std::size_t CIFRE_MASSIME = std::numeric_limits<std::size_t>::digits10 + 1;
  std::string id;
  id.reserve(prefisso.size() + 2 * (1 + CIFRE_MASSIME));
  id.append(prefisso);
  for (const std::size_t numero : {inizio, fine}) {
    char cifre[CIFRE_MASSIME];
    id.push_back('-');
    id.append(cifre, std::to_chars(cifre, cifre + CIFRE_MASSIME, numero).ptr);
  }
  return id;
}

}  // namespace mirvessa::detection::strutture
