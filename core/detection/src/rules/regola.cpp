#include "detection/rules/regola.h"

#include <string>

namespace mirvessa::detection::rules {

DetectedEntity nuova_regola(std::string_view testo, std::size_t inizio, std::size_t fine,
                            std::string_view prefisso, std::size_t numero, EntityCategory categoria,
                            ConfidenceLevel confidenza, bool validato) {
  DetectedEntity e;
  // Built by hand: this runs once per finding, and two formatting calls were a visible share of a
  // scan with many findings.
  const std::string numero_testo = std::to_string(numero);
  e.id.reserve(prefisso.size() + 1 + numero_testo.size());
  e.id.append(prefisso).append("_").append(numero_testo);
  e.category = categoria;
  e.original_value = std::string(testo.substr(inizio, fine - inizio));
  e.start = inizio;
  e.end = fine;
  e.source = DetectionSource::DeterministicRule;
  e.confidence = confidenza;
  e.deterministically_validated = validato;
  e.review_status = ReviewStatus::Pending;
  std::string proposta = "[";
  proposta.append(placeholder_label(categoria)).append("_").append(std::to_string(numero + 1)).append("]");
  e.placeholder = std::move(proposta);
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
