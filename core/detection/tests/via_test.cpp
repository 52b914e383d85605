#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/via.h"
#include "verifica_trovate.h"

namespace mirvessa::detection::rules::via {
namespace {

using prova::Attesa;

TEST(Indirizzo, TabelleDiParole) {
  EXPECT_EQ(parole_di_arresto().size(), 32u);
  EXPECT_EQ(parole_di_collegamento().size(), 38u);
  EXPECT_EQ(segni_di_numero().size(), 4u);
  EXPECT_EQ(estensioni().size(), 5u);
}

TEST(Indirizzo, Vie) {
  struct Caso {
    std::string testo;
    std::vector<Attesa> attese;
  };
  const Caso casi[] = {
      {"Via Roma 12", {{0, 11, false}}},
      {"Via Roma", {{0, 8, false}}},
      // one lower-case name word needs a house number after it
      {"via roma 12", {{0, 11, false}}},
      {"via roma", {}},
      {"via roma centro", {}},
      // a comma after a name word ends the address
      {"Via Roma, 12", {{0, 8, false}}},
      // a number marker counts only after a capitalised name
      {"Via Roma n. 12", {{0, 14, false}}},
      {"via roma n. 12", {}},
      // after the number: extensions and further numbers only
      {"Via Roma 12 scala 3", {{0, 19, false}}},
      {"Via Roma 12 scala B", {{0, 17, false}}},
      {"Via Roma 12 Milano", {{0, 11, false}}},
      {"Via Roma 12 14", {{0, 14, false}}},
      {"via dei mille 5", {{0, 15, false}}},
      {"Via dei Mille 5", {{0, 15, false}}},
      {"Viale Giulio Cesare 12/b", {{0, 24, false}}},
      {"(Via Roma 12)", {{1, 12, false}}},
      {"Via \u00c9tienne 3", {{0, 14, false}}},
      {"Via Roma presso Verdi", {{0, 8, false}}},
      {"Via 4 Novembre", {}},
      {"l'via Roma", {}},
      {"Xvia Roma", {}},
      // the line ends the address; a street-type word at the end of a line starts none
      {"Via Roma\n12", {{0, 8, false}}},
      {"Via\nRoma 12", {}},
      // a street-type word inside an address starts one of its own
      {"Piazza del Corso Vecchio", {{0, 24, false}, {11, 24, false}}},
      // nine words at most: the second street reaches further than the first, and the British
      // address that touches only its tail is skipped all the same
      {"Via Corso Alfa Beta Gamma Delta Epsilon Zeta Eta Theta 12 Mill Lane",
       {{0, 54, false}, {4, 57, false}}},
  };
  for (const Caso& caso : casi) {
    prova::verifica_trovate(caso.testo, find_indirizzo(caso.testo), caso.attese, "indirizzo",
                            EntityCategory::Indirizzo, false);
  }
}

TEST(Indirizzo, ComuniEIndirizziBritannici) {
  struct Caso {
    std::string testo;
    std::vector<prova::AttesaPiena> attese;
  };
  const Caso casi[] = {
      {"20100 Milano (MI)", {{6, 17, "comune_0", EntityCategory::Citta, std::nullopt}}},
      {"00100 Presso", {}},
      {"14 Mill Lane", {{0, 12, "via_0", EntityCategory::Indirizzo, std::nullopt}}},
      // one counter over the three passes
      {"Via Roma 12, 20100 Milano (MI)",
       {{0, 11, "indirizzo_0", EntityCategory::Indirizzo, std::nullopt},
        {19, 30, "comune_1", EntityCategory::Citta, std::nullopt}}},
      {"Via Roma 12 e 14 Mill Lane",
       {{0, 11, "indirizzo_0", EntityCategory::Indirizzo, std::nullopt},
        {14, 26, "via_1", EntityCategory::Indirizzo, std::nullopt}}},
      // a British address over an Italian street is skipped
      {"Via Roma 14 Mill Lane", {{0, 11, "indirizzo_0", EntityCategory::Indirizzo, std::nullopt}}},
  };
  for (const Caso& caso : casi) {
    prova::verifica_piena(caso.testo, find_indirizzo(caso.testo), caso.attese);
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules::via
