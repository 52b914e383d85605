#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detection/detection.h"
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
  };
  for (const Caso& caso : casi) {
    prova::verifica_trovate(caso.testo, find_indirizzo(caso.testo), caso.attese, "indirizzo",
                            EntityCategory::Indirizzo, false);
  }
}

TEST(Indirizzo, ComuniEIndirizziBritannici) {
  struct Attesa {
    std::size_t inizio;
    std::size_t fine;
    std::string id;
    EntityCategory categoria;
  };
  struct Caso {
    std::string testo;
    std::vector<Attesa> attese;
  };
  const Caso casi[] = {
      {"20100 Milano (MI)", {{6, 17, "comune_0", EntityCategory::Citta}}},
      {"00100 Presso", {}},
      {"14 Mill Lane", {{0, 12, "via_0", EntityCategory::Indirizzo}}},
      // one counter over the three passes
      {"Via Roma 12, 20100 Milano (MI)",
       {{0, 11, "indirizzo_0", EntityCategory::Indirizzo}, {19, 30, "comune_1", EntityCategory::Citta}}},
      {"Via Roma 12 e 14 Mill Lane",
       {{0, 11, "indirizzo_0", EntityCategory::Indirizzo}, {14, 26, "via_1", EntityCategory::Indirizzo}}},
      // a British address over an Italian street is skipped
      {"Via Roma 14 Mill Lane", {{0, 11, "indirizzo_0", EntityCategory::Indirizzo}}},
  };
  for (const Caso& caso : casi) {
    const auto trovate = find_indirizzo(caso.testo);
    ASSERT_TRUE(trovate.has_value()) << caso.testo;
    ASSERT_EQ(trovate->size(), caso.attese.size()) << caso.testo;
    for (std::size_t i = 0; i < caso.attese.size(); ++i) {
      const DetectedEntity& e = (*trovate)[i];
      EXPECT_EQ(e.start, caso.attese[i].inizio) << caso.testo;
      EXPECT_EQ(e.end, caso.attese[i].fine) << caso.testo;
      EXPECT_EQ(e.id, caso.attese[i].id) << caso.testo;
      EXPECT_EQ(e.category, caso.attese[i].categoria) << caso.testo;
      EXPECT_EQ(e.original_value, caso.testo.substr(e.start, e.end - e.start));
      EXPECT_FALSE(e.placeholder.has_value());
    }
  }
}

TEST(Indirizzo, IlMotoreTieneUnaDelleVieSovrapposte) {
  const auto trovate = scan_deterministic("Piazza del Corso Vecchio");
  ASSERT_TRUE(trovate.has_value());
  ASSERT_EQ(trovate->size(), 1u);
  EXPECT_EQ((*trovate)[0].category, EntityCategory::Indirizzo);
  EXPECT_EQ((*trovate)[0].original_value, "Piazza del Corso Vecchio");
}

}  // namespace
}  // namespace mirvessa::detection::rules::via
