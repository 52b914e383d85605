// The address, birth, plate and technical recognisers as the engine runs them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "detection/detection.h"

namespace mirvessa::detection::rules {
namespace {

// Runs the whole scan on one text, so each value must keep its own category while the other
// recognisers read the same characters.
TEST(PassiLuoghi, IlMotoreLiEsegue) {
  const std::string testo =
      "Mario, nato il 12/03/1970 a Bologna, abita in Via Roma 12, 40121 Bologna (BO). "
      "Auto AB 123 CD, server 192.168.1.1.";
  const auto trovate = scan_deterministic(testo);
  ASSERT_TRUE(trovate.has_value());
  struct Attesa {
    std::string_view valore;
    EntityCategory categoria;
  };
  // Listed in text order, because the loop compares by index. Bologna appears twice: after "nato
  // il ... a" it is a birthplace, while before "(BO)" it is a city whose value includes the
  // province.
  const Attesa attese[] = {
      {"12/03/1970", EntityCategory::DataNascita},  {"Bologna", EntityCategory::LuogoNascita},
      {"Via Roma 12", EntityCategory::Indirizzo},   {"40121", EntityCategory::Cap},
      {"Bologna (BO)", EntityCategory::Citta},      {"AB 123 CD", EntityCategory::Targa},
      {"192.168.1.1", EntityCategory::IndirizzoIp},
  };
  // Stops on a different count, which also keeps the indexing below within bounds; "Mario" alone
  // must add no finding.
  ASSERT_EQ(trovate->size(), std::size(attese)) << testo;
  for (std::size_t i = 0; i < std::size(attese); ++i) {
    EXPECT_EQ((*trovate)[i].original_value, attese[i].valore);
    EXPECT_EQ((*trovate)[i].category, attese[i].categoria) << attese[i].valore;
  }
}

// "Piazza" and "Corso" can both open a street name, so the second candidate lies inside the first.
TEST(PassiLuoghi, DueVieSovrapposteDiventanoUna) {
  const auto trovate = scan_deterministic("Piazza del Corso Vecchio");
  ASSERT_TRUE(trovate.has_value());
  // One finding must remain, and it must be the longer span, not "Corso Vecchio".
  ASSERT_EQ(trovate->size(), 1u);
  EXPECT_EQ((*trovate)[0].category, EntityCategory::Indirizzo);
  EXPECT_EQ((*trovate)[0].original_value, "Piazza del Corso Vecchio");
}

}  // namespace
}  // namespace mirvessa::detection::rules
