// Checks a recogniser's findings against expected spans, with the fields every finding of a
// recogniser must carry: id "<prefix>_<n>", proposed "[<label>_<n+1>]" (or none, for recognisers
// that propose no placeholder), High, Pending.
#pragma once

#include <optional>
#include <string>
#include <string_view>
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
                             EntityCategory categoria, bool con_proposta = true) {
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
    if (con_proposta) {
      EXPECT_EQ(e.placeholder,
                "[" + std::string(placeholder_label(categoria)) + "_" + std::to_string(i + 1) + "]");
    } else {
      EXPECT_FALSE(e.placeholder.has_value()) << testo;
    }
    EXPECT_EQ(e.category, categoria);
    EXPECT_EQ(e.confidence, ConfidenceLevel::High);
    EXPECT_EQ(e.source, DetectionSource::DeterministicRule);
    EXPECT_EQ(e.review_status, ReviewStatus::Pending);
  }
}

// One finding with every field that may differ within one recogniser's result.
struct AttesaPiena {
  std::size_t inizio;
  std::size_t fine;
  std::string id;
  EntityCategory categoria;
  std::optional<std::string> proposta;
};

// For recognisers whose findings are all High and never validated.
inline void verifica_piena(std::string_view testo, const RisultatoRegola& trovate,
                           const std::vector<AttesaPiena>& attese) {
  ASSERT_TRUE(trovate.has_value()) << testo;
  ASSERT_EQ(trovate->size(), attese.size()) << testo;
  for (std::size_t i = 0; i < attese.size(); ++i) {
    const DetectedEntity& e = (*trovate)[i];
    const AttesaPiena& attesa = attese[i];
    EXPECT_EQ(e.start, attesa.inizio) << testo;
    EXPECT_EQ(e.end, attesa.fine) << testo;
    EXPECT_EQ(e.id, attesa.id) << testo;
    EXPECT_EQ(e.category, attesa.categoria) << testo;
    EXPECT_EQ(e.placeholder, attesa.proposta) << testo;
    EXPECT_EQ(e.original_value, testo.substr(attesa.inizio, attesa.fine - attesa.inizio));
    EXPECT_FALSE(e.deterministically_validated) << testo;
    EXPECT_EQ(e.confidence, ConfidenceLevel::High);
    EXPECT_EQ(e.source, DetectionSource::DeterministicRule);
    EXPECT_EQ(e.review_status, ReviewStatus::Pending);
  }
}

}  // namespace mirvessa::detection::rules::prova
