// The address, birth, plate and technical recognisers as the engine runs them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "detection/detection.h"
#include "rules/nascita.h"
#include "rules/targa.h"
#include "rules/tecnici.h"
#include "rules/via.h"
#include "shared_types/pattern.h"

namespace mirvessa::detection::rules {
namespace {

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
  const Attesa attese[] = {
      {"12/03/1970", EntityCategory::DataNascita},  {"Bologna", EntityCategory::LuogoNascita},
      {"Via Roma 12", EntityCategory::Indirizzo},   {"40121", EntityCategory::Cap},
      {"Bologna (BO)", EntityCategory::Citta},      {"AB 123 CD", EntityCategory::Targa},
      {"192.168.1.1", EntityCategory::IndirizzoIp},
  };
  ASSERT_EQ(trovate->size(), std::size(attese)) << testo;
  for (std::size_t i = 0; i < std::size(attese); ++i) {
    EXPECT_EQ((*trovate)[i].original_value, attese[i].valore);
    EXPECT_EQ((*trovate)[i].category, attese[i].categoria) << attese[i].valore;
  }
}

// Lowers the pattern limits so that any search stops at once; restores them when done.
class LimiteDiCalcoloLuoghi : public ::testing::Test {
 protected:
  void SetUp() override { pattern::imposta_limiti_per_test(1, 1); }
  void TearDown() override { pattern::imposta_limiti_per_test(0, 0); }
};

// The CAP pattern has no backtracking point, so no text brings it to the limit.
TEST_F(LimiteDiCalcoloLuoghi, L_erroreArrivaAlChiamante) {
  struct Caso {
    const char* nome;
    RisultatoRegola (*trova)(std::string_view);
    std::string_view testo;
  };
  const Caso casi[] = {
      {"indirizzo", via::find_indirizzo, "Via Roma 12, 20100 Milano (MI), 14 Mill Lane"},
      {"nascita", nascita::find_dati_nascita, "Quando sei nato? 1/2/1970, nato il 3/4/1970 a Bologna"},
      {"nascita inglese", nascita::find_data_nascita_inglese, "born 1970-03-12"},
      {"targa", targa::find_targa, "Registration: AB12 CDE, AB 123 CD"},
      {"tecnici", tecnici::find_tecnici, "2001:db8::1 192.168.1.1 1HGCM82633A004352"},
  };
  for (const Caso& caso : casi) {
    std::string lungo;
    for (int i = 0; i < 100; ++i) lungo.append(caso.testo).append(" ; ");
    const auto risultato = caso.trova(lungo);
    if (risultato.has_value()) {
      ADD_FAILURE() << caso.nome << ": no error";
      continue;
    }
    EXPECT_EQ(risultato.error().tipo(), pattern::PatternError::Tipo::LimiteSuperato) << caso.nome;
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules
