/*
 * Checks the sizes of the topic tables and how labels pair with expressions, then runs
 * argomenti_particolari over short texts, one for each rule on placeholders, word limits, case and
 * blanks.
 */
#include "leak_scanner/argomenti.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvessa::leak_scanner::argomenti {
namespace {

TEST(Argomenti, Tabelle) {
  std::vector<std::size_t> alternative;
  std::size_t totale = 0;
  for (const Espressione& voce : ESPRESSIONI) {
    alternative.push_back(voce.alternative.size());
    totale += voce.alternative.size();
  }
  // The counts are compared in table order, so moving an expression fails here even when the total
  // stays 230.
  EXPECT_EQ(alternative, (std::vector<std::size_t>{79, 45, 12, 25, 22, 18, 11, 10, 8}));
  EXPECT_EQ(totale, 230u);
  ASSERT_EQ(ETICHETTE_ARGOMENTO.size(), 11u);
  for (const EtichettaArgomento& voce : ETICHETTE_ARGOMENTO) {
    std::size_t trovati = 0;
    for (const Espressione& espressione : ESPRESSIONI) trovati += espressione.argomento == voce.argomento;
    // Eleven labels meet nine expressions, so some labels share a topic; what must hold is that
    // each label's topic has exactly one expression.
    EXPECT_EQ(trovati, 1u) << voce.etichetta;
  }
}

TEST(Argomenti, Tabella) {
  struct Caso {
    std::string_view testo;
    std::vector<std::string> attesi;
  };
  // The lists are compared in order and without repeats: "[DATO_BIOMETRICO_3] sindacato" gives the
  // union topic first although the placeholder comes first in the text, and "[DIAGNOSI_1] referto"
  // gives "salute" once.
  const Caso casi[] = {
      {"", {}},
      {"[DIAGNOSI_1]", {"salute"}},
      {"[FARMACO_1]", {}},
      {"[PATOLOGIA]", {"salute"}},
      {"[VITA_SESSUALE]", {}},
      {"[DATO_BIOMETRICO_3] sindacato", {"appartenenza sindacale", "dati biometrici"}},
      {"[DIAGNOSI_1] referto", {"salute"}},
      {"[diagnosi_1]", {"salute"}},  // not a placeholder: the keyword counts
      {"[DIAGNOSI_١]", {"salute"}},  // a number in other digits is still a placeholder
      {"gene", {"dati genetici"}},
      {"genes", {}},
      {"COMUNITÀ ROM", {"origine etnica"}},
      {"pronto\nsoccorso", {"salute"}},
      {"pronto\u00a0soccorso", {"salute"}},
      {"CGIL", {"appartenenza sindacale"}},
      {"la tac", {"salute"}},
      {"contact", {}},
      {"RAMADAN", {"convinzioni religiose"}},
      {"caffè", {}},
      {"diagnosì", {"salute"}},  // the accented letter continues the word
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(argomenti_particolari(caso.testo), caso.attesi) << caso.testo;
  }
}

}  // namespace
}  // namespace mirvessa::leak_scanner::argomenti
