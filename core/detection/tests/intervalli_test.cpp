#include "rules/intervalli.h"

#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace mirvessa::detection::rules {
namespace {

// The ordered lookup checked against the plain rule (a walk over every held span) on random
// rounds: spans of every shape, empty ones, shared starts and touching ends included.
TEST(Occupati, ComeIlConfrontoConTutti) {
  std::mt19937 generatore(20241215);
  for (int giro = 0; giro < 300; ++giro) {
    Occupati occupati;
    std::vector<std::pair<std::size_t, std::size_t>> tenuti;
    const int prove = 1 + static_cast<int>(generatore() % 60);
    for (int i = 0; i < prove; ++i) {
      const std::size_t inizio = generatore() % 80;
      const std::size_t fine = inizio + generatore() % 10;
      bool atteso = false;
      for (const auto& [s, e] : tenuti) atteso = atteso || (s < fine && inizio < e);
      ASSERT_EQ(occupati.sovrappone(inizio, fine), atteso)
          << "giro " << giro << " [" << inizio << ", " << fine << ")";
      if (!atteso) {
        occupati.aggiungi(inizio, fine);
        tenuti.emplace_back(inizio, fine);
      }
    }
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules
