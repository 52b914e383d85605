// Checks the findings of a recogniser that proposes no placeholder and whose findings may differ
// in category: spans, values, ids "<prefix>_<n>" by position, and the fields every such finding
// carries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "detection/rules/regola.h"

namespace mirvessa::detection::rules::prova {

struct TrovataAttesa {
  std::size_t inizio;
  std::size_t fine;
  EntityCategory categoria;
};

inline void verifica_senza_segnaposto(std::string_view testo, const RisultatoRegola& trovate,
                                      const std::vector<TrovataAttesa>& attese, std::string_view prefisso,
                                      ConfidenceLevel confidenza) {
  ASSERT_TRUE(trovate.has_value()) << testo;
  ASSERT_EQ(trovate->size(), attese.size()) << testo;
  for (std::size_t i = 0; i < attese.size(); ++i) {
    const DetectedEntity& e = (*trovate)[i];
    const TrovataAttesa& attesa = attese[i];
    EXPECT_EQ(e.start, attesa.inizio) << testo;
    EXPECT_EQ(e.end, attesa.fine) << testo;
    EXPECT_EQ(e.category, attesa.categoria) << testo;
    EXPECT_EQ(e.original_value, testo.substr(attesa.inizio, attesa.fine - attesa.inizio));
    EXPECT_EQ(e.id, std::string(prefisso) + "_" + std::to_string(i));
    EXPECT_FALSE(e.placeholder.has_value()) << testo;
    EXPECT_EQ(e.confidence, confidenza) << testo;
    EXPECT_FALSE(e.deterministically_validated) << testo;
    EXPECT_EQ(e.source, DetectionSource::DeterministicRule);
    EXPECT_EQ(e.review_status, ReviewStatus::Pending);
  }
}

}  // namespace mirvessa::detection::rules::prova
