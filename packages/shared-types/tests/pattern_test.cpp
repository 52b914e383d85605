#include "shared_types/pattern.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace mirvessa::pattern {
namespace {

std::optional<Match> primo(const Pattern& p, std::string_view testo, std::size_t da = 0) {
  auto esito = p.cerca(testo, da);
  EXPECT_TRUE(esito.has_value());
  return esito ? *esito : std::nullopt;
}

TEST(Pattern, AncoreETestoDiSePerSe) {
  struct Caso {
    const char* sorgente;
    std::string_view testo;
    std::optional<Intervallo> atteso;
  };
  const Caso casi[] = {
      {"abc$", "abc\n", std::nullopt},  // $ only at the very end
      {"abc$", "abc", Intervallo{0, 3}},
      {"(?m)^$", "a\n", Intervallo{2, 2}},
      {"^b", "a\nb", std::nullopt},  // without (?m) ^ is the start of the text only
      {"(?m)^b", "a\nb", Intervallo{2, 3}},
      {"(?m)a$", "a\r\n", std::nullopt},  // newline is LF alone: the CR is an ordinary character
      {"(?s)a.b", "a\nb", Intervallo{0, 3}},
      {"a.b", "a\nb", std::nullopt},
      {"\\x{a0}", "x\u00a0", Intervallo{1, 3}},
      {"(?i)città", "CITTÀ", Intervallo{0, 6}},
      {"(?i)[\\p{Lu}\\p{Ll}\\p{Lt}]+", "àB", Intervallo{0, 3}},
      {"\\d+", "٣4", Intervallo{0, 3}},       // Unicode digits
      {"\\w+", "e\u0301", Intervallo{0, 1}},  // a combining mark is not a word character
      {"\\s", "\u2028", Intervallo{0, 3}},
      {"a+?", "aaa", Intervallo{0, 1}},
      {"(?i)A(?-i:b)", "aB", std::nullopt},
  };
  for (const Caso& caso : casi) {
    const Pattern p = Pattern::fisso(caso.sorgente);
    const std::optional<Match> m = primo(p, caso.testo);
    ASSERT_EQ(m.has_value(), caso.atteso.has_value()) << caso.sorgente << " su " << caso.testo;
    if (m) {
      EXPECT_EQ((Intervallo{m->start(), m->end()}), *caso.atteso) << caso.sorgente;
    }
  }
}

TEST(Pattern, SottotestoNonGuardaIndietro) {
  const Pattern p = Pattern::fisso("\\bRSS");
  const std::string_view testo = "XRSS";
  const std::optional<Match> nel_sottotesto = primo(p, testo.substr(1));
  ASSERT_TRUE(nel_sottotesto.has_value());
  EXPECT_EQ(nel_sottotesto->start(), 0u);
  // A start offset, unlike a sub-text, still sees the X before it.
  EXPECT_FALSE(primo(p, testo, 1).has_value());
}

TEST(Pattern, GruppiNumeratiENominati) {
  const Pattern p = Pattern::fisso("(?P<prefisso>\\+39)?\\s*(?P<numero>\\d+)|(x)");
  const std::optional<Match> m = primo(p, "tel 3331234");
  ASSERT_TRUE(m.has_value());
  EXPECT_FALSE(m->gruppo("prefisso").has_value());
  EXPECT_EQ(m->gruppo("numero"), (Intervallo{4, 11}));
  EXPECT_EQ(m->gruppo(2), (Intervallo{4, 11}));
  EXPECT_FALSE(m->gruppo(3).has_value());
  EXPECT_FALSE(m->gruppo(9).has_value());
  EXPECT_FALSE(m->gruppo("assente").has_value());
  EXPECT_EQ(m->numero_gruppi(), 4u);
}

TEST(Pattern, TutteLeCorrispondenze) {
  struct Caso {
    const char* sorgente;
    std::string_view testo;
    std::vector<Intervallo> attese;
  };
  const Caso casi[] = {
      {"\\d+", "a12b3", {{1, 3}, {4, 5}}},
      {"aa", "aaaaa", {{0, 2}, {2, 4}}},
      // After an empty match the search goes on one character (not one byte) further.
      {"x*", "àx", {{0, 0}, {2, 3}, {3, 3}}},
      {"z", "", {}},
  };
  for (const Caso& caso : casi) {
    auto tutte = Pattern::fisso(caso.sorgente).tutte(caso.testo);
    ASSERT_TRUE(tutte.has_value());
    std::vector<Intervallo> trovate;
    for (const Match& m : *tutte) trovate.push_back({m.start(), m.end()});
    EXPECT_EQ(trovate, caso.attese) << caso.sorgente << " su " << caso.testo;
  }
}

TEST(Pattern, CompilazioneFallitaEscape) {
  const auto errata = Pattern::compila("(abc");
  ASSERT_FALSE(errata.has_value());
  EXPECT_NE(errata.error().find("posizione 4"), std::string::npos) << errata.error();

  const std::string letterale = "a.b*c(d)[e]{1}|f^$\\g+h?i/j k";
  const Pattern p = Pattern::fisso("^" + escape(letterale) + "$");
  EXPECT_EQ(p.trova(letterale), true);
  EXPECT_EQ(p.trova("aXb*c(d)[e]{1}|f^$\\g+h?i/j k"), false);
  EXPECT_EQ(p.sorgente(), "^" + escape(letterale) + "$");
}

TEST(Pattern, LimiteDiCalcoloEUnErrore) {
  const Pattern p = Pattern::fisso("^(a+)+$");
  const std::string lungo = std::string(40, 'a') + "!";
  imposta_limiti_per_test(10'000, 0);
  const auto esito = p.cerca(lungo);
  imposta_limiti_per_test(0, 0);
  ASSERT_FALSE(esito.has_value());
  EXPECT_EQ(esito.error().tipo(), PatternError::Tipo::LimiteSuperato);
  EXPECT_EQ(esito.error().testo(),
            "Analisi interrotta: un'espressione di ricerca ha superato il limite di calcolo");
  // With the default limits a short harmless search still works.
  EXPECT_EQ(p.trova("aaa"), true);
}

}  // namespace
}  // namespace mirvessa::pattern
