#include "rules/intervalli.h"

#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace mirvessa::detection::rules {
namespace {

// Both structures checked against the plain rule (a walk over every held span) on random
// rounds: spans of every shape, empty ones, shared starts and touching ends included; the wider
// rounds cross the 64-bit words of the per-byte one and fill some of them whole.
template <typename Struttura>
void come_il_confronto_con_tutti(std::size_t posizioni, std::size_t lunghezza_massima) {
  std::mt19937 generatore(20241215);
  for (int giro = 0; giro < 300; ++giro) {
    Struttura occupati = [&] {
      if constexpr (std::is_same_v<Struttura, OccupatiPerByte>) {
        return Struttura(posizioni + lunghezza_massima);
      } else {
        return Struttura();
      }
    }();
    std::vector<std::pair<std::size_t, std::size_t>> tenuti;
    const int prove = 1 + static_cast<int>(generatore() % 60);
    for (int i = 0; i < prove; ++i) {
      const std::size_t inizio = generatore() % posizioni;
      const std::size_t fine = inizio + generatore() % lunghezza_massima;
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

TEST(Occupati, ComeIlConfrontoConTutti) {
  come_il_confronto_con_tutti<Occupati>(80, 10);
  come_il_confronto_con_tutti<Occupati>(300, 140);
}

TEST(OccupatiPerByte, ComeIlConfrontoConTutti) {
  come_il_confronto_con_tutti<OccupatiPerByte>(80, 10);
  come_il_confronto_con_tutti<OccupatiPerByte>(300, 140);
}

}  // namespace
}  // namespace mirvessa::detection::rules
