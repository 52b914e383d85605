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
      // A combining mark and a joiner are word characters; a no-break space and "²" are not.
      {"PERSONA_1\u0301", "PERSONA_1\u0301", NESSUNO, {"[PERSONA_1]", "[PERSONA_12]"}},
      {"\u200dPERSONA_1", "\u200dPERSONA_1", NESSUNO, {"[PERSONA_1]", "[PERSONA_12]"}},
      {"PERSONA_1²", "Carla Verdi²", {"PERSONA_1"}, MANCA_12},
      {"[\u00a0PERSONA_1\u3000]", "Carla Verdi", {"[\u00a0PERSONA_1\u3000]"}, MANCA_12},
      {"**PERSONA_1**", "**Carla Verdi**", {"PERSONA_1"}, MANCA_12},
      // The stars go with the form: at most two on each side, the nearest ones.
      {"***[ PERSONA_1 ]***", "*Carla Verdi*", {"**[ PERSONA_1 ]**"}, MANCA_12},
      {"*<PERSONA_1>*", "Carla Verdi", {"*<PERSONA_1>*"}, MANCA_12},
      {"[<PERSONA_1>]", "[Carla Verdi]", {"<PERSONA_1>"}, MANCA_12},
      // What the intact occurrence's match took (its trailing stars) is no bent form's any more.
      {"[PERSONA_1]**<PERSONA_1>", "Carla Verdi**Carla Verdi", {"<PERSONA_1>"}, MANCA_12},
      {"< PERSONA_1 PERSONA_1 >", "< Carla Verdi PERSONA_1 >", {"PERSONA_1"}, MANCA_12},
      {"[PERSONA_1][PERSONA_12]", "Carla VerdiLuigi Bianchi", NESSUNO, NESSUNO},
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

// Each entry sees the text as the entries before it in the mapping left it: their values may
// hold its placeholder, or make or spoil one of its forms with the text around.
TEST(Restore, VoceDopoVoceSulTestoGiaRipristinato) {
  struct Caso {
    EntityMapping mapping;
    std::string testo;
    std::string atteso;
    std::vector<std::string> alterati;
    std::vector<std::string> mancanti;
  };
  const Caso casi[] = {
      {{{{"[A_1]", "vedi [A_2]"}, {"[A_2]", "x"}}}, "[A_1]", "vedi x", {}, {}},
      {{{{"[A_2]", "x"}, {"[A_1]", "vedi [A_2]"}}}, "[A_1]", "vedi [A_2]", {}, {"[A_2]"}},
      {{{{"[A_1]", "detto A_2"}, {"[A_2]", "x"}}}, "[A_1].", "detto x.", {"A_2"}, {}},
      // A value glued to a bare name makes one longer word of it.
      {{{{"[A_1]", "Mario"}, {"[A_2]", "Z"}}}, "[A_1]A_2", "MarioA_2", {}, {"[A_2]"}},
      {{{{"[A_2]", "Z"}, {"[A_1]", "Mario"}}}, "[A_1]A_2", "MarioZ", {"A_2"}, {}},
      // An empty value joins the words on its two sides.
      {{{{"[A_1]", ""}, {"[B_2]", "Z"}}}, "x B_[A_1]2 y", "x Z y", {"B_2"}, {}},
      {{{{"[A_1]", "_"}, {"[B_2]", "Z"}}}, "x B[A_1]2 y", "x Z y", {"B_2"}, {}},
      // A value's brackets, blanks and stars make a form with the text beside them.
      {{{{"[A_1]", "<"}, {"[A_2]", "Z"}}}, "[A_1]A_2>", "Z", {"<A_2>"}, {}},
      {{{{"[A_1]", "< "}, {"[A_2]", "Z"}}}, "[A_1]A_2 >", "Z", {"< A_2 >"}, {}},
      {{{{"[A_1]", "x*"}, {"[A_2]", "Z"}}}, "[A_1]*[ A_2 ]", "xZ", {"**[ A_2 ]"}, {}},
      {{{{"[A_1]", "["}, {"[A_2]", "Z"}}}, "[A_1]A_2]", "Z", {}, {}},
      {{{{"[A_1]", "b"}, {"[A_2]", "Z"}}}, "<[A_1] A_2>", "<b Z>", {"A_2"}, {}},
      // Two bent forms may want the same stars: the earlier entry takes them.
      {{{{"[A_1]", "x"}, {"[A_2]", "y"}}}, "<A_1>**<A_2>", "xy", {"<A_1>**", "<A_2>"}, {}},
      {{{{"[A_2]", "y"}, {"[A_1]", "x"}}}, "<A_1>**<A_2>", "xy", {"**<A_2>", "<A_1>"}, {}},
      // A placeholder given twice: the first entry takes every form, the second finds none.
      {{{{"[A_1]", "x"}, {"[A_1]", "y"}}}, "[A_1] A_1 [A_1]", "x x x", {"A_1"}, {"[A_1]"}},
      // A name that starts another is no word of its own there, wherever either stands.
      {{{{"[A_1]", "x"}, {"[A_12]", "y"}}}, "A_12 [A_1] A_1", "y x x", {"A_1", "A_12"}, {}},
      {{{{"[A_12]", "y"}, {"[A_1]", "x"}}}, "[A_12]A_1 A_12", "yA_1 y", {"A_12"}, {"[A_1]"}},
  };
  for (const Caso& caso : casi) {
    const auto report = restore_detailed(caso.testo, caso.mapping);
    ASSERT_TRUE(report.has_value()) << caso.testo;
    EXPECT_EQ(report->restored_text, caso.atteso) << caso.testo;
    EXPECT_EQ(report->altered_placeholders, caso.alterati) << caso.testo;
    EXPECT_EQ(report->missing_placeholders, caso.mancanti) << caso.testo;
    EXPECT_EQ(report->placeholders_restored, caso.mapping.mappings.size() - caso.mancanti.size()) << caso.testo;
  }
}

// A placeholder name too long for the bent-form pattern (only from a damaged or hostile mapping)
// is looked for intact only.
TEST(Restore, NomeTroppoLungoPerLaFormaAlterata) {
  const std::string nome(40'000, 'A');
  const EntityMapping mapping{{{"[" + nome + "]", "v"}}};
  const auto intatta = restore_detailed("x [" + nome + "] y", mapping);
  ASSERT_TRUE(intatta.has_value());
  EXPECT_EQ(*intatta, (RestoreReport{"x v y", {}, {}, 1, 1}));
  const auto piegata = restore_detailed("x <" + nome + "> " + nome, mapping);
  ASSERT_TRUE(piegata.has_value());
  EXPECT_EQ(piegata->missing_placeholders, std::vector<std::string>{"[" + nome + "]"});
}

// The bent-form search backtracks once per blank after a name that follows a bracket; about ten
// million blanks reach the engine's limit, which is reported as it always was.
TEST(Restore, MilioniDiSpaziDopoIlNome) {
  const std::string spazi(10'000'000, ' ');
  const auto oltre = restore_detailed("[PERSONA_1" + spazi + "x PERSONA_1", DUE_PERSONE);
  ASSERT_FALSE(oltre.has_value());
  EXPECT_EQ(oltre.error().tipo(), pattern::PatternError::Tipo::LimiteSuperato);
  const auto entro = restore_detailed("[PERSONA_1" + spazi.substr(2'000'000) + "x PERSONA_1", DUE_PERSONE);
  ASSERT_TRUE(entro.has_value());
  EXPECT_EQ(entro->altered_placeholders, std::vector<std::string>{"PERSONA_1"});
}

// Sixty thousand entries over three megabytes: restoring entry by entry, each with its own
// searches of the whole text and rebuild of it, would take minutes.
TEST(Restore, MoltissimeVociInUnTestoLungo) {
  constexpr int VOCI = 60'000;
  EntityMapping mapping;
  std::string testo;
  std::string atteso;
  std::vector<std::string> alterati;
  for (int i = 1; i <= VOCI; ++i) {
    const std::string nome = "PERSONA_" + std::to_string(i);
    const std::string valore = "Persona " + std::to_string(i);
    mapping.mappings.push_back({"[" + nome + "]", valore});
    const std::string prosa = " del contratto firmato dalla parte indicata.\n";
    testo += (i % 50 == 0 ? "**[ " + nome + " ]**" : "[" + nome + "]") + prosa;
    atteso += valore + prosa;
    if (i % 50 == 0) alterati.push_back("**[ " + nome + " ]**");
  }
  const auto report = restore_detailed(testo, mapping);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->restored_text, atteso);
  EXPECT_EQ(report->altered_placeholders, alterati);
  EXPECT_TRUE(report->missing_placeholders.empty());
  EXPECT_EQ(report->placeholders_restored, static_cast<std::uint64_t>(VOCI));
}

// Three hundred thousand intact occurrences of one placeholder before its bent form, for a
// placeholder the program writes and for a damaged one: checking each occurrence of the name
// against every intact occurrence before it would take minutes.
TEST(Restore, UnSegnapostoRipetutoMoltissimeVolte) {
  constexpr int VOLTE = 300'000;
  for (const std::string placeholder : {"[A_1]", "[[A_1]]"}) {
    std::string testo;
    std::string atteso;
    for (int volta = 0; volta < VOLTE; ++volta) {
      testo += placeholder + " ";
      atteso += "v ";
    }
    const auto report = restore_detailed(testo + "A_1", EntityMapping{{{placeholder, "v"}}});
    ASSERT_TRUE(report.has_value()) << placeholder;
    EXPECT_EQ(report->restored_text, atteso + "v") << placeholder;
    EXPECT_EQ(report->altered_placeholders, std::vector<std::string>{"A_1"}) << placeholder;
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
