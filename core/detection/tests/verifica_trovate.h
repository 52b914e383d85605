// Checks a recogniser's findings against expected spans, with the fields every finding of a
// recogniser must carry: id "<prefix>_<n>", proposed "[<label>_<n+1>]", High, Pending; and the
// fields of a phrase finding.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "detection/rules/regola.h"

namespace mirvessa::detection::rules::prova {

struct Attesa {
  std::size_t inizio;
  std::size_t fine;
  bool validata;
};

inline void verifica_trovate(std::string_view testo, const RisultatoRegola& trovate,
                             const std::vector<Attesa>& attese, std::string_view prefisso,
                             EntityCategory categoria) {
  ASSERT_TRUE(trovate.has_value()) << testo;
  ASSERT_EQ(trovate->size(), attese.size()) << testo;
  for (std::size_t i = 0; i < attese.size(); ++i) {
    const DetectedEntity& e = (*trovate)[i];
    const Attesa& attesa = attese[i];
    EXPECT_EQ(e.start, attesa.inizio) << testo;
    EXPECT_EQ(e.end, attesa.fine) << testo;
    EXPECT_EQ(e.deterministically_validated, attesa.validata) << testo;
    EXPECT_EQ(e.original_value, testo.substr(attesa.inizio, attesa.fine - attesa.inizio));
    EXPECT_EQ(e.id, std::string(prefisso) + "_" + std::to_string(i));
    EXPECT_EQ(e.placeholder,
              "[" + std::string(placeholder_label(categoria)) + "_" + std::to_string(i + 1) + "]");
    EXPECT_EQ(e.category, categoria);
    EXPECT_EQ(e.confidence, ConfidenceLevel::High);
    EXPECT_EQ(e.source, DetectionSource::DeterministicRule);
    EXPECT_EQ(e.review_status, ReviewStatus::Pending);
  }
}

// A phrase finding: id "<prefix>_<numero>", Medium, not validated, no placeholder, Pending, and a
// value equal to its span of the text.
inline void verifica_frase(std::string_view testo, const DetectedEntity& e, std::string_view prefisso,
                           std::size_t numero) {
  EXPECT_EQ(e.original_value, testo.substr(e.start, e.end - e.start)) << testo;
  EXPECT_EQ(e.id, std::string(prefisso) + "_" + std::to_string(numero)) << testo;
  EXPECT_EQ(e.confidence, ConfidenceLevel::Medium) << testo;
  EXPECT_FALSE(e.deterministically_validated) << testo;
  EXPECT_FALSE(e.placeholder.has_value()) << testo;
  EXPECT_EQ(e.source, DetectionSource::DeterministicRule) << testo;
  EXPECT_EQ(e.review_status, ReviewStatus::Pending) << testo;
}

// Category and value of each finding, in order.
inline std::vector<std::pair<EntityCategory, std::string>> categorie_e_valori(
    const std::vector<DetectedEntity>& trovate) {
  std::vector<std::pair<EntityCategory, std::string>> risultato;
  for (const DetectedEntity& e : trovate) risultato.emplace_back(e.category, e.original_value);
  return risultato;
}

}  // namespace mirvessa::detection::rules::prova
