#include <gtest/gtest.h>

#include "rules/intervalli.h"

namespace mirvessa::detection::rules {
namespace {

TEST(Occupati, SovrapposizioneStrettaEVicini) {
  Occupati occupati;
  occupati.aggiungi(10, 20);
  occupati.aggiungi(30, 40);
  occupati.aggiungi(0, 5);
  struct Caso {
    std::size_t inizio;
    std::size_t fine;
    bool sovrappone;
  };
  const Caso casi[] = {
      {5, 10, false}, {20, 30, false}, {40, 50, false}, {19, 21, true}, {12, 15, true},
      {0, 100, true}, {25, 31, true},  {9, 11, true},   {4, 6, true},   {6, 8, false},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(occupati.sovrappone(caso.inizio, caso.fine), caso.sovrappone)
        << caso.inizio << "-" << caso.fine;
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules
