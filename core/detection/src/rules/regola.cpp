#include "detection/rules/regola.h"

#include <fmt/format.h>

namespace mirvessa::detection::rules {

DetectedEntity nuova_regola(std::string_view testo, std::size_t inizio, std::size_t fine,
                            std::string_view prefisso, std::size_t numero, EntityCategory categoria,
                            ConfidenceLevel confidenza, bool validato) {
  DetectedEntity e;
  e.id = fmt::format("{}_{}", prefisso, numero);
  e.category = categoria;
  e.original_value = std::string(testo.substr(inizio, fine - inizio));
  e.start = inizio;
  e.end = fine;
  e.source = DetectionSource::DeterministicRule;
  e.confidence = confidenza;
  e.deterministically_validated = validato;
  e.review_status = ReviewStatus::Pending;
  e.placeholder = fmt::format("[{}_{}]", placeholder_label(categoria), numero + 1);
  return e;
}

std::string cifre_ascii(std::string_view testo) {
  std::string cifre;
  for (const char c : testo) {
    if (c >= '0' && c <= '9') cifre.push_back(c);
  }
  return cifre;
}

}  // namespace mirvessa::detection::rules
