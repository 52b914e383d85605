#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pseudonymization/restore.h"

namespace mirvessa::pseudonymization {
namespace {

const EntityMapping DUE_PERSONE{{{"[PERSONA_1]", "Carla Verdi"}, {"[PERSONA_12]", "Luigi Bianchi"}}};

TEST(Restore, FormeIntatteEAlterate) {
  struct Caso {
    std::string testo;
    std::string atteso;
    std::vector<std::string> alterati;
    std::vector<std::string> mancanti;
  };
  const std::vector<std::string> NESSUNO;
  const std::vector<std::string> MANCA_12 = {"[PERSONA_12]"};
  const Caso casi[] = {
      {"[PERSONA_12] parla con PERSONA_1", "Luigi Bianchi parla con Carla Verdi", {"PERSONA_1"}, NESSUNO},
      {"Ho scritto a [PERSONA_1] e a [PERSONA_1]. [PERSONA_12]",
       "Ho scritto a Carla Verdi e a Carla Verdi. Luigi Bianchi", NESSUNO, NESSUNO},
      {"**[PERSONA_1]** [PERSONA_12]", "**Carla Verdi** Luigi Bianchi", NESSUNO, NESSUNO},
      {"Ciao **[ PERSONA_1 ]**", "Ciao Carla Verdi", {"**[ PERSONA_1 ]**"}, MANCA_12},
      {"Ciao <PERSONA_1>", "Ciao Carla Verdi", {"<PERSONA_1>"}, MANCA_12},
      {"Ciao [PERSONA_1>", "Ciao Carla Verdi", {"[PERSONA_1>"}, MANCA_12},
      {"Ciao [\nPERSONA_1 ]!", "Ciao Carla Verdi!", {"[\nPERSONA_1 ]"}, MANCA_12},
      {"Ciao\u00a0PERSONA_1.", "Ciao\u00a0Carla Verdi.", {"PERSONA_1"}, MANCA_12},
      {"<PERSONA_1> e poi PERSONA_1", "Carla Verdi e poi PERSONA_1", {"<PERSONA_1>"}, MANCA_12},
      // Beside intact forms, the leftmost bent one that is not itself intact is put back too.
      {"[PERSONA_1] e PERSONA_1", "Carla Verdi e Carla Verdi", {"PERSONA_1"}, MANCA_12},
      {"PERSONA_1 e [PERSONA_1]", "Carla Verdi e Carla Verdi", {"PERSONA_1"}, MANCA_12},
      {"**[PERSONA_1]** e < PERSONA_1 >", "**Carla Verdi** e Carla Verdi", {"< PERSONA_1 >"}, MANCA_12},
      {"[PERSONA_1] e PERSONA_1 e PERSONA_1",
       "Carla Verdi e Carla Verdi e PERSONA_1",
       {"PERSONA_1"},
       MANCA_12},
      {"[PERSONA_1] e [persona_1]", "Carla Verdi e [persona_1]", NESSUNO, MANCA_12},
      {"[PERSONA_12] e PERSONA_12", "Luigi Bianchi e Luigi Bianchi", {"PERSONA_12"}, {"[PERSONA_1]"}},
      {"persona_1", "persona_1", NESSUNO, {"[PERSONA_1]", "[PERSONA_12]"}},
      {"PERSONA 1", "PERSONA 1", NESSUNO, {"[PERSONA_1]", "[PERSONA_12]"}},
      {"PERSONA_1x", "PERSONA_1x", NESSUNO, {"[PERSONA_1]", "[PERSONA_12]"}},
      {"PERSONA_10", "PERSONA_10", NESSUNO, {"[PERSONA_1]", "[PERSONA_12]"}},
      {"_PERSONA_1", "_PERSONA_1", NESSUNO, {"[PERSONA_1]", "[PERSONA_12]"}},
      {"èPERSONA_1", "èPERSONA_1", NESSUNO, {"[PERSONA_1]", "[PERSONA_12]"}},
      {"nessun segnaposto", "nessun segnaposto", NESSUNO, {"[PERSONA_1]", "[PERSONA_12]"}},
  };
  for (const Caso& caso : casi) {
    const auto report = restore_detailed(caso.testo, DUE_PERSONE);
    ASSERT_TRUE(report.has_value()) << caso.testo;
    EXPECT_EQ(report->restored_text, caso.atteso) << caso.testo;
    EXPECT_EQ(report->altered_placeholders, caso.alterati) << caso.testo;
    EXPECT_EQ(report->missing_placeholders, caso.mancanti) << caso.testo;
    EXPECT_EQ(report->placeholders_in_mapping, 2u);
    EXPECT_EQ(report->placeholders_restored, 2u - caso.mancanti.size()) << caso.testo;
  }
}

TEST(Restore, NomeInternoConMetacaratteriCercatoAllaLettera) {
  const EntityMapping mapping{{{"[A.B_1]", "valore"}}};
  const auto trovato = restore_detailed("vedi <A.B_1>, non AxB_1", mapping);
  ASSERT_TRUE(trovato.has_value());
  EXPECT_EQ(trovato->restored_text, "vedi valore, non AxB_1");
  const auto non_trovato = restore_detailed("solo AxB_1", mapping);
  ASSERT_TRUE(non_trovato.has_value());
  EXPECT_EQ(non_trovato->missing_placeholders, std::vector<std::string>{"[A.B_1]"});
}

TEST(Restore, VoceSenzaNomeMancante) {
  const EntityMapping mapping{{{"", "a"}, {"[]", "b"}, {"[[]]", "c"}}};
  const auto report = restore_detailed("testo qualsiasi", mapping);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(*report, (RestoreReport{"testo qualsiasi", {"", "[]", "[[]]"}, {}, 3, 0}));
}

TEST(Restore, MappingVuotoLasciaIlTesto) {
  const auto report = restore_detailed("[PERSONA_1] resta", EntityMapping{});
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(*report, (RestoreReport{"[PERSONA_1] resta", {}, {}, 0, 0}));
}

TEST(Restore, LimiteDelMotoreRestituitoComeErrore) {
  pattern::imposta_limiti_per_test(1, 1);
  // Many bracket openings followed by blanks make the engine work at every start position.
  std::string testo;
  for (int volta = 0; volta < 200; ++volta) testo += "**[" + std::string(50, ' ');
  const auto report = restore_detailed(testo + "PERSONA_1", DUE_PERSONE);
  pattern::imposta_limiti_per_test(0, 0);
  ASSERT_FALSE(report.has_value());
  EXPECT_EQ(report.error().tipo(), pattern::PatternError::Tipo::LimiteSuperato);
}

}  // namespace
}  // namespace mirvessa::pseudonymization
