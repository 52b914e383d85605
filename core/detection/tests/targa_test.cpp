#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/targa.h"
#include "verifica_trovate.h"

namespace mirvessa::detection::rules::targa {
namespace {

using prova::Attesa;

TEST(Targa, EtichetteEModello) {
  EXPECT_EQ(etichette_britanniche().size(), 9u);
  EXPECT_EQ(etichette_estere().size(), 11u);
  EXPECT_EQ(sorgente_targa(),
            R"((?i)\b[ABCDEFGHJKLMNPRSTVWXYZ]{2}[ \x{a0}\-]?\d{3}[ \x{a0}\-]?[ABCDEFGHJKLMNPRSTVWXYZ]{2}\b)");
}

TEST(Targa, TargheNelTesto) {
  struct Caso {
    std::string testo;
    std::vector<Attesa> attese;
  };
  const Caso casi[] = {
      {"AB 123 CD", {{0, 9, false}}},
      {"AB-123-CD", {{0, 9, false}}},
      {"AB123CD", {{0, 7, false}}},
      {"ab123cd", {{0, 7, false}}},
      {"AB\u00a0123\u00a0CD", {{0, 11, false}}},
      // I, O, Q and U are no Italian plate letters; as a foreign plate it needs a label
      {"AI123CD", {}},
      {"Kennzeichen: AI123CD", {{13, 20, false}}},
      // British plates only after a British label
      {"Registration: AB12 CDE", {{14, 22, false}}},
      {"AB12 CDE", {}},
      {"Registration" + std::string(20, ' ') + "AB12 CDE", {}},
      {"Kennzeichen: M 1234", {{13, 19, false}}},
      {"Kennzeichen: ABC", {}},
      // digits of another script are no plate digits
      {"Kennzeichen: M \u0661\u0662\u0663\u0664", {}},
  };
  for (const Caso& caso : casi) {
    prova::verifica_trovate(caso.testo, find_targa(caso.testo), caso.attese, "targa", EntityCategory::Targa,
                            false);
  }
}

TEST(Targa, LeItalianeVengonoPrima) {
  const std::string testo = "Registration: AB12 CDE e poi AB 123 CD";
  const auto trovate = find_targa(testo);
  ASSERT_TRUE(trovate.has_value());
  ASSERT_EQ(trovate->size(), 2u);
  EXPECT_EQ((*trovate)[0].id, "targa_0");
  EXPECT_EQ((*trovate)[0].original_value, "AB 123 CD");
  EXPECT_EQ((*trovate)[1].id, "targa_1");
  EXPECT_EQ((*trovate)[1].original_value, "AB12 CDE");
}

}  // namespace
}  // namespace mirvessa::detection::rules::targa
