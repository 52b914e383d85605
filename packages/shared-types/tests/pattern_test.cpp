#include "shared_types/pattern.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared_types/utf8.h"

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
      {"\\w+", "e\u0301", Intervallo{0, 3}},  // a combining mark is a word character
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

// Each code point in every place a pattern can test it: as \w \W \s \S, inside a class, plain or
// negated, and on each side of \b and \B next to a letter.
TEST(Pattern, ClassiDiParolaESpazio) {
  struct Caso {
    std::string_view carattere;
    bool parola;
    bool spazio;
  };
  const Caso casi[] = {
      {"\u00B2", false, false},  // superscript two: a number, not a word character
      {"\u2460", false, false},  // circled digit one
      {"\u00BD", false, false},  // one half
      {"\u0301", true, false},   // combining acute accent
      {"\u200D", true, false},   // zero width joiner
      {"\u180E", false, false},  // Mongolian vowel separator: no longer white space
      {"\u00A0", false, true},  {"\u2028", false, true}, {"a", true, false},
      {"_", true, false},       {"\u0663", true, false},  // Arabic-Indic digit three
      {" ", false, true},
  };
  struct Forma {
    const char* sorgente;
    bool (*attesa)(const Caso&);
  };
  const Forma forme[] = {
      {"^\\w$", [](const Caso& c) { return c.parola; }},
      {"^[\\w]$", [](const Caso& c) { return c.parola; }},
      {"^[^\\w]$", [](const Caso& c) { return !c.parola; }},
      {"^\\W$", [](const Caso& c) { return !c.parola; }},
      {"^[\\W]$", [](const Caso& c) { return !c.parola; }},
      {"^[x\\W]$", [](const Caso& c) { return !c.parola; }},
      {"^[^\\W]$", [](const Caso& c) { return c.parola; }},
      {"^[^x\\W]$", [](const Caso& c) { return c.parola; }},
      {"^\\s$", [](const Caso& c) { return c.spazio; }},
      {"^[\\s]$", [](const Caso& c) { return c.spazio; }},
      {"^\\S$", [](const Caso& c) { return !c.spazio; }},
      {"^[^\\S]$", [](const Caso& c) { return c.spazio; }},
      {"^[x\\S]$", [](const Caso& c) { return !c.spazio; }},
      // A letter, then the boundary test between it and the character (and the same in reverse).
      {"^z\\b", [](const Caso& c) { return !c.parola; }},
      {"^z\\B", [](const Caso& c) { return c.parola; }},
      {"\\bz$", [](const Caso& c) { return !c.parola; }},
      {"\\Bz$", [](const Caso& c) { return c.parola; }},
      // The same with the letter in a group, where the boundary keeps its two-sided form.
      {"^(?:z)\\b", [](const Caso& c) { return !c.parola; }},
      {"\\b(?:z)$", [](const Caso& c) { return !c.parola; }},
  };
  for (const Forma& forma : forme) {
    const Pattern p = Pattern::fisso(forma.sorgente);
    const bool confine = std::string_view(forma.sorgente).find('z') != std::string_view::npos;
    const bool in_coda = std::string_view(forma.sorgente).front() != '^';
    for (const Caso& caso : casi) {
      std::string testo(caso.carattere);
      if (confine) testo = in_coda ? testo + "z" : "z" + testo;
      EXPECT_EQ(p.trova(testo), forma.attesa(caso)) << forma.sorgente << ", caso " << (&caso - casi);
    }
  }
  // At the edges of the text \b sees no character outside it.
  EXPECT_EQ(Pattern::fisso("^\\b\\w").trova("\u0301"), true);
  EXPECT_EQ(Pattern::fisso("\\B$").trova("\u00B2"), true);
}

// Beside a letter the boundary is written as one look-around; where the neighbour is not surely a
// letter taken right there it keeps its full form.
TEST(Pattern, ConfineAccantoAUnaLettera) {
  struct Caso {
    const char* sorgente;
    std::string_view testo;
    std::optional<std::pair<std::size_t, std::size_t>> atteso;
  };
  const Caso casi[] = {
      {"\\bcarta\\b", "la carta.", std::pair<std::size_t, std::size_t>{3, 8}},
      {"\\bcarta\\b", "cartacarta", std::nullopt},
      {"(?i)\\bcarta\\b", "\u00C8CARTA", std::nullopt},                // È is a letter: no boundary
      {"\\b1", "\u00B21", std::pair<std::size_t, std::size_t>{2, 3}},  // ² is no word character
      {"\\bz?-", "a-", std::pair<std::size_t, std::size_t>{1, 2}},     // z may be absent
      {"\\bz*-", "a-", std::pair<std::size_t, std::size_t>{1, 2}},
      {"\\bz{0,1}-", "a-", std::pair<std::size_t, std::size_t>{1, 2}},
      {"(?x)\\bz ?-", "a-", std::pair<std::size_t, std::size_t>{1, 2}},  // extended: "?" still binds z
      {"\\x2E\\b", ".a", std::pair<std::size_t, std::size_t>{0, 1}},     // an escape, not a letter
      {"a?\\b", "b", std::pair<std::size_t, std::size_t>{0, 0}},         // the boundary before b
      {"\\b(?:ab|cd)\\b", "xab cd", std::pair<std::size_t, std::size_t>{4, 6}},
      {"\\b(?:ab|-)", "x-", std::pair<std::size_t, std::size_t>{1, 2}},  // a branch opens with "-"
      {"\\b(?:ab)?-", "x-", std::pair<std::size_t, std::size_t>{1, 2}},
      {"\\b[0-9A-F]{0,2}-", "x-", std::pair<std::size_t, std::size_t>{1, 2}},
      {"\\b[.a]", "x.", std::pair<std::size_t, std::size_t>{1, 2}},  // the class holds a non-word "."
      {"\\b\\s", "x ", std::pair<std::size_t, std::size_t>{1, 2}},
      {"[a-z.]+\\b", "a.", std::pair<std::size_t, std::size_t>{0, 1}},
      {"-\\d?\\b", "-a", std::pair<std::size_t, std::size_t>{0, 1}},
      {"\\pP\\b", ".a", std::pair<std::size_t, std::size_t>{0, 1}},  // "P" names a property here
      {"\\d{2}\\b", "123 45", std::pair<std::size_t, std::size_t>{1, 3}},
  };
  for (const Caso& caso : casi) {
    const std::optional<Match> m = primo(Pattern::fisso(caso.sorgente), caso.testo);
    ASSERT_EQ(m.has_value(), caso.atteso.has_value()) << caso.sorgente << " su «" << caso.testo << "»";
    if (m) {
      EXPECT_EQ(std::pair(m->start(), m->end()), *caso.atteso) << caso.sorgente;
    }
  }
}

TEST(Pattern, RiscritturaRispettaEscapeEClassi) {
  struct Caso {
    const char* sorgente;
    std::string_view testo;
    bool atteso;
  };
  const Caso casi[] = {
      {"^\\\\w$", "\\w", true},                                    // an escaped backslash, then a plain "w"
      {"^\\Q\\w[\\E$", "\\w[", true},                              // quoted text stays literal
      {"^[]\\w]+$", "]a\u0301", true},                             // "]" first in a class is a character
      {"^[^]\\s]$", "]", false},         {"^[\\b]$", "\b", true},  // inside a class \b is a backspace
      {"^[[:digit:]\\w]+$", "1a", true}, {"^a(?#\\w)b$", "ab", true},  {"^(?i)[^\\W]+$", "\u00C0b", true},
      {"^[\\w-]+$", "a-b", true},        {"^[^\\W\\d]+$", "ab", true}, {"^[^\\W\\d]+$", "a1", false},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(Pattern::fisso(caso.sorgente).trova(caso.testo), caso.atteso) << caso.sorgente;
    EXPECT_EQ(Pattern::fisso(caso.sorgente).sorgente(), caso.sorgente);
  }
  // A compile error names the offset in the pattern as written, not in its rewritten form.
  const auto errata = Pattern::compila("\\w\\b\\s(x");
  ASSERT_FALSE(errata.has_value());
  EXPECT_NE(errata.error().find("posizione 8"), std::string::npos) << errata.error();
  const auto quantificatore = Pattern::compila("\\w{3,2}");
  const auto quantificatore_semplice = Pattern::compila("ab{3,2}");
  ASSERT_FALSE(quantificatore.has_value());
  ASSERT_FALSE(quantificatore_semplice.has_value());
  EXPECT_EQ(quantificatore.error(), quantificatore_semplice.error());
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

// Groups past the first few, a match without groups, and copies that outlive the original.
TEST(Pattern, MoltiGruppiECopie) {
  const Pattern p = Pattern::fisso("(a)(b)?(c)(d)(e)(f)?(?P<ultimo>g)");
  std::optional<Match> m = primo(p, "xacdeg");
  ASSERT_TRUE(m.has_value());
  const Match copia = *m;
  Match assegnata = *primo(Pattern::fisso("x"), "x");
  assegnata = *m;
  m.reset();
  for (const Match* c : {&copia, static_cast<const Match*>(&assegnata)}) {
    EXPECT_EQ(c->numero_gruppi(), 8u);
    EXPECT_EQ(c->gruppo(0), (Intervallo{1, 6}));
    EXPECT_EQ(c->gruppo(1), (Intervallo{1, 2}));
    EXPECT_FALSE(c->gruppo(2).has_value());
    EXPECT_EQ(c->gruppo(5), (Intervallo{4, 5}));
    EXPECT_FALSE(c->gruppo(6).has_value());
    EXPECT_EQ(c->gruppo(7), (Intervallo{5, 6}));
    EXPECT_EQ(c->gruppo("ultimo"), (Intervallo{5, 6}));
    EXPECT_FALSE(c->gruppo(8).has_value());
  }
  const Match senza = *primo(Pattern::fisso("x+"), "axxb");
  EXPECT_EQ(senza.numero_gruppi(), 1u);
  EXPECT_EQ(senza.gruppo(0), (Intervallo{1, 3}));
  EXPECT_FALSE(senza.gruppo(1).has_value());
  EXPECT_FALSE(senza.gruppo("x").has_value());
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

// A pattern tied to the start of its search, tried at every place of a megabyte without the
// character each of its matches needs: each attempt reads what the pattern reads, not the rest of
// the text (which took minutes). No timing is asserted.
TEST(Pattern, AncorataAOgniPostoDiUnTestoLungo) {
  struct Caso {
    const char* sorgente;
    Classi classi;
    std::string testo;
    std::size_t attese;  // the places where it matches
  };
  std::string cifre;
  while (cifre.size() < (1 << 20)) cifre += "\u0663";  // ARABIC-INDIC DIGIT THREE
  const Caso casi[] = {
      {"\\G(?:\\b\\d{1,3}\\.\\d{1,3})", Classi::Unicode, cifre, 0},
      {"\\G(?:\\d{1,3}\\.)", Classi::Unicode, std::string(1 << 20, 'a'), 0},
      {"\\G(?:a\\.)", Classi::Ascii, std::string(1 << 20, 'a') + ".", 1},
  };
  for (const Caso& caso : casi) {
    const Pattern p = Pattern::fisso(caso.sorgente, caso.classi);
    std::size_t trovate = 0;
    for (std::size_t pos = 0; pos < caso.testo.size(); pos = utf8::avanza(caso.testo, pos)) {
      const auto trovata = p.cerca(caso.testo, pos);
      ASSERT_TRUE(trovata.has_value());
      if (*trovata) {
        EXPECT_EQ((*trovata)->start(), pos);
        ++trovate;
      }
    }
    EXPECT_EQ(trovate, caso.attese) << caso.sorgente;
  }
}

// Byte patterns: ASCII classes, every byte from 0x80 up a non-word character, ASCII-only folding,
// and empty matches stepping one byte, also inside a multi-byte character.
TEST(Pattern, ClassiAscii) {
  struct Caso {
    const char* sorgente;
    std::string_view testo;
    std::vector<Intervallo> attese;
  };
  const Caso casi[] = {
      {"\\b\\d{8,}\\b", "è12345678", {{2, 10}}},  // the accented letter is not a word character
      {"\\b\\d{8,}\\b", "x12345678", {}},
      {"\\d+", "٣4", {{2, 3}}},  // only 0-9 are digits
      {"\\w+", "caffè", {{0, 4}}},
      {"(?i)città", "CITTÀ", {}},  // À does not fold to à
      {"(?i)key", "KEY kEy", {{0, 3}, {4, 7}}},
      {"\\s", "\u00a0 ", {{2, 3}}},
      {"x*", "àx", {{0, 0}, {1, 1}, {2, 3}, {3, 3}}},
      {"^[A-Z_]+(?:_[0-9]+)?$", "PERSONA_12", {{0, 10}}},
  };
  for (const Caso& caso : casi) {
    auto tutte = Pattern::fisso(caso.sorgente, Classi::Ascii).tutte(caso.testo);
    ASSERT_TRUE(tutte.has_value());
    std::vector<Intervallo> trovate;
    for (const Match& m : *tutte) trovate.push_back({m.start(), m.end()});
    EXPECT_EQ(trovate, caso.attese) << caso.sorgente << " su " << caso.testo;
  }
  // A byte pattern reports a compile error at its own offset, and needs no valid UTF-8.
  const auto errata = Pattern::compila("ab(c", Classi::Ascii);
  ASSERT_FALSE(errata.has_value());
  EXPECT_NE(errata.error().find("posizione 4"), std::string::npos) << errata.error();
  EXPECT_EQ(Pattern::fisso("\\xff", Classi::Ascii).trova("a\xff"), true);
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
