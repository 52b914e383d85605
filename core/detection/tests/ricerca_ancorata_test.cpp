#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rules/posti_di_inizio.h"
#include "rules/ricerca_ancorata.h"
#include "shared_types/pattern.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"
#include "verifica_trovate.h"

namespace mirvessa::detection::rules::ancorata {
namespace {

using prova::estremi;

std::vector<std::size_t> posti_delle_parole(const ParoleIniziali& parole, std::string_view testo) {
  std::vector<std::size_t> posti;
  for (std::size_t pos = parole.prossima(testo, 0); pos != std::string_view::npos;
       pos = parole.prossima(testo, pos + 1)) {
    posti.push_back(pos);
  }
  return posti;
}

// The keywords are read as (?i) reads them: long s and Kelvin sign for "s" and "k", capital
// accented letters, and never after an ASCII word character when a word start is asked for.
TEST(RicercaAncorata, ParoleComePatternInsensibile) {
  constexpr std::array<std::string_view, 4> PAROLE = {"strada", "località", "kg", "v."};
  const ParoleIniziali a_inizio(PAROLE, true);
  const ParoleIniziali ovunque(PAROLE, false);
  struct Caso {
    std::string testo;
    std::vector<std::size_t> a_inizio;
    std::vector<std::size_t> ovunque;
  };
  const Caso casi[] = {
      {"la Strada e la STRADA", {3, 15}, {3, 15}},
      {"\u017Ftrada", {0}, {0}},
      {"LOCALIT\u00C0 e localit\u00E0", {0, 12}, {0, 12}},
      {"\u212Ag 5", {0}, {0}},
      {"autostrada", {}, {4}},
      {"_strada 9strada \u00E0strada", {18}, {1, 9, 18}},
      {"v.le e V. e v", {0, 7}, {0, 7}},
      {"stra", {}, {}},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(posti_delle_parole(a_inizio, caso.testo), caso.a_inizio) << caso.testo;
    EXPECT_EQ(posti_delle_parole(ovunque, caso.testo), caso.ovunque) << caso.testo;
  }
}

// The walk over word starts, with its sixteen-byte steps, stops where a byte-by-byte walk stops:
// random texts of word and non-word bytes, accents, long s and Kelvin sign, from every offset.
TEST(RicercaAncorata, ParoleAInizioComeIlPassoSingolo) {
  const std::vector<std::vector<std::string_view>> insiemi = {
      {"strada", "località", "kg", "v."}, {"via", "viale"}, {"nato", "nata", "data"}, {"\u00E0 ", "s"}};
  constexpr std::string_view PEZZI[] = {"a",      "s",    "S",      "k",  "K", "\u017F", "\u212A", "\u00E0",
                                        "\u00C0", "_",    " ",      ".",  "1", "v",      "via",    "strada",
                                        "kg",     "nato", "\u00E9", "\n", "x", "data",   "ia"};
  std::mt19937 caso(20241215);
  for (const auto& parole : insiemi) {
    const ParoleIniziali a_inizio(parole, true);
    for (int giro = 0; giro < 300; ++giro) {
      std::string testo;
      const std::size_t pezzi = caso() % 40;
      for (std::size_t i = 0; i < pezzi; ++i) testo += PEZZI[caso() % std::size(PEZZI)];
      for (std::size_t da = 0; da <= testo.size(); ++da) {
        // The plain rule: the first place at or after `da` with a keyword, where the byte before
        // is no ASCII word character or the byte itself is none.
        std::size_t atteso = std::string_view::npos;
        for (std::size_t pos = da; pos < testo.size(); ++pos) {
          const bool dentro_parola = pos > 0 && byte_di_parola(static_cast<unsigned char>(testo[pos - 1])) &&
                                     byte_di_parola(static_cast<unsigned char>(testo[pos]));
          if (!dentro_parola && a_inizio.fine_della_parola(testo, pos) != std::string_view::npos) {
            atteso = pos;
            break;
          }
        }
        ASSERT_EQ(a_inizio.prossima(testo, da), atteso) << testo << " da " << da;
      }
    }
  }
}

// The end of the keyword at a place is where the first keyword, in list order, that (?i) reads
// there ends: on random texts of keyword pieces, capitals, long s, Kelvin sign and accents, with
// keywords of one byte, with a second byte that is not ASCII or not a letter.
TEST(RicercaAncorata, FineDellaParolaComeIlPattern) {
  const std::vector<std::vector<std::string_view>> insiemi = {
      {"strada", "str", "st", "s"}, {"s\u00E0l", "sa", "kg", "v.", "-p"}, {"via", "viale", "vi"}};
  constexpr std::string_view PEZZI[] = {"s",      "S", "\u017F", "tr",     "TR", "ada", "\u00E0",
                                        "\u00C0", "l", "k",      "\u212A", "G",  "v",   ".",
                                        "-",      "P", "ia",     "le",     " "};
  std::mt19937 caso(31337);
  for (const auto& parole : insiemi) {
    const ParoleIniziali iniziali(parole, false);
    std::vector<pattern::Pattern> ancorati;
    for (const std::string_view parola : parole) {
      std::string sorgente = "(?i)";
      for (const char c : parola) {
        if (c == '.' || c == '-') sorgente += '\\';
        sorgente += c;
      }
      ancorati.push_back(ancora(sorgente));
    }
    for (int giro = 0; giro < 300; ++giro) {
      std::string testo;
      const std::size_t pezzi = caso() % 30;
      for (std::size_t i = 0; i < pezzi; ++i) testo += PEZZI[caso() % std::size(PEZZI)];
      for (std::size_t pos = 0; pos < testo.size(); pos = utf8::avanza(testo, pos)) {
        std::size_t attesa = std::string_view::npos;
        for (const pattern::Pattern& ancorato : ancorati) {
          auto trovato = ancorato.cerca(testo, pos);
          ASSERT_TRUE(trovato);
          if (trovato->has_value()) {
            attesa = (*trovato)->end();
            break;
          }
        }
        ASSERT_EQ(iniziali.fine_della_parola(testo, pos), attesa) << testo << " a " << pos;
      }
    }
  }
}

// The anchored search over the places a code may begin finds what the free search finds, also
// where letters, separators or digits are not ASCII.
TEST(RicercaAncorata, SigleComeLaRicercaLibera) {
  const pattern::Pattern libero =
      pattern::Pattern::fisso(R"((?i)\b(?:[A-Z]{2}[ \x{a0}\-]?\d{5,8}[A-Z]{0,2}|[A-Z]\d[A-Z]\d{6}[A-Z])\b)");
  const pattern::Pattern ancorato = ancora(libero.sorgente());
  const std::string testi[] = {
      "CA12345AB e AB 1234567 e AB-12345678",
      "\u017FA1234567 e K\u212A7654321 e \u212AA1234567",
      "AB\u00A0123456, X1Y234567Z, xAB12345, _AB12345, 9AB12345",
      "AB\u0663\u0661\u0662\u0663\u0664 e A\u0663B123456C",
      "\u00E0AB12345 \u2460AB12345 AB12345\u00B2",
      "A B 12345 AB  12345 ABC12345 AB1234",
      "",
  };
  for (const std::string& testo : testi) {
    const std::vector<std::size_t> posti = posti_di_sigla(testo);
    auto attese = libero.tutte(testo);
    auto trovate = tutte_dove(libero, ancorato, testo, dai_posti(posti));
    ASSERT_TRUE(attese && trovate);
    EXPECT_EQ(estremi(*trovate), estremi(*attese)) << testo;
  }
}

// The same on random texts long enough for the places to be looked for sixteen bytes at a time:
// codes, digits and characters that are not ASCII at every distance from a block's edge.
TEST(RicercaAncorata, SigleComeLaRicercaLiberaSuTestiACaso) {
  const pattern::Pattern libero =
      pattern::Pattern::fisso(R"((?i)\b(?:[A-Z]{2}[ \x{a0}\-]?\d{5,8}[A-Z]{0,2}|[A-Z]\d[A-Z]\d{6}[A-Z])\b)");
  const pattern::Pattern ancorato = ancora(libero.sorgente());
  const std::string_view pezzi[] = {"AB",     "x",      "12345",  "678", " ", "-",       "\u00A0", "\u017F",
                                    "\u212A", "\u0663", "\u00E0", "K",   "9", "parola ", "\n"};
  std::mt19937 caso(171);
  for (int giro = 0; giro < 1500; ++giro) {
    std::string testo;
    const std::size_t quanti = caso() % 30;
    for (std::size_t i = 0; i < quanti; ++i) testo += pezzi[caso() % std::size(pezzi)];
    auto attese = libero.tutte(testo);
    auto trovate = tutte_dove(libero, ancorato, testo, dai_posti(posti_di_sigla(testo)));
    ASSERT_TRUE(attese && trovate);
    ASSERT_EQ(estremi(*trovate), estremi(*attese)) << testo;
  }
}

// The walk to the next digit at a word start, sixteen bytes at a time, stops where a walk byte by
// byte stops: ASCII and other digits, accented letters and dashes, after word characters or not,
// at every distance from a block's edge.
TEST(RicercaAncorata, CifraAInizioComeIlPassoSingolo) {
  const std::string_view pezzi[] = {"a",      "1",       " ",  "_",      "\u0663", "\u00B2",
                                    "\u00E0", "parola ", "7x", "\u4E2D", "\u2014", "\u2153"};
  std::mt19937 caso(2718);
  for (int giro = 0; giro < 1500; ++giro) {
    std::string testo;
    const std::size_t quanti = caso() % 40;
    for (std::size_t i = 0; i < quanti; ++i) testo += pezzi[caso() % std::size(pezzi)];
    for (std::size_t da = 0; da <= testo.size(); da += 1 + caso() % 7) {
      std::size_t atteso = std::string_view::npos;
      for (std::size_t pos = da; pos < testo.size(); ++pos) {
        const auto byte = static_cast<unsigned char>(testo[pos]);
        const bool cifra =
            (byte >= '0' && byte <= '9') || (byte >= 0xC0 && unicode::numerico(utf8::decodifica(testo, pos)));
        if (cifra && puo_iniziare_parola(testo, pos)) {
          atteso = pos;
          break;
        }
      }
      ASSERT_EQ(prossima_cifra_a_inizio(testo, da), atteso) << testo << " da " << da;
    }
  }
}

// Given every place, the anchored search is the free search, empty matches included.
TEST(RicercaAncorata, OgniPostoComeLaRicercaLibera) {
  struct Caso {
    std::string sorgente;
    std::string testo;
  };
  const Caso casi[] = {
      {R"(\b)", "ab cd\u00E0 e\u0301f"},
      {R"(x*)", "axxb\u00E0xx"},
      {R"((?m)^[A-Z<]*$)", "P<ITA\n\nAB<<C\n"},
      {R"(\d{1,3}\.\d)", "1.2.3.4 \u0663.1"},
  };
  for (const Caso& caso : casi) {
    const pattern::Pattern libero = pattern::Pattern::fisso(caso.sorgente);
    const pattern::Pattern ancorato = ancora(caso.sorgente);
    auto attese = libero.tutte(caso.testo);
    auto trovate =
        tutte_dove(libero, ancorato, caso.testo, [](std::string_view, std::size_t da) { return da; });
    ASSERT_TRUE(attese && trovate);
    EXPECT_EQ(estremi(*trovate), estremi(*attese)) << caso.sorgente;
  }
}

// One walk for many keywords gives each keyword the places its own `ParoleIniziali` gives, for
// every way (?i) reads a keyword: long s, Kelvin sign, capital accented letters, one-byte
// keywords, keywords sharing their first bytes, a keyword cut by the end of the text.
TEST(RicercaAncorata, PostiDelleParoleComeUnaParolaAllaVolta) {
  constexpr std::array<std::string_view, 7> PAROLE = {"strada", "str", "località", "kg", "a", "v.", "-p"};
  const std::string testi[] = {
      "la Strada e la STRADA, str. e localit\u00E0",
      "\u017Ftrada \u017FTR \u212Ag \u212AG kG",
      "LOCALIT\u00C0 LOCALIT\u00E0 localit\u00C0",
      "autostrada _strada 9strada \u00E0strada astr Abc",
      "v.le e V. e v -p -P a\u0301",
      "\u00E0a\u00E0 e \u212A",
      "strad",
      "",
  };
  for (const bool a_inizio : {false, true}) {
    const PostiDelleParole tutte(PAROLE, a_inizio);
    for (const std::string& testo : testi) {
      const std::vector<std::vector<std::size_t>> posti = tutte.in(testo);
      // Only the keywords in even places searched.
      std::vector<bool> cercate(PAROLE.size());
      for (std::size_t i = 0; i < cercate.size(); i += 2) cercate[i] = true;
      const std::vector<std::vector<std::size_t>> alcuni = tutte.in(testo, cercate);
      ASSERT_EQ(posti.size(), PAROLE.size());
      ASSERT_EQ(alcuni.size(), PAROLE.size());
      for (std::size_t i = 0; i < PAROLE.size(); ++i) {
        const std::array<std::string_view, 1> sola = {PAROLE[i]};
        const std::vector<std::size_t> attesi = posti_delle_parole(ParoleIniziali(sola, a_inizio), testo);
        EXPECT_EQ(posti[i], attesi) << PAROLE[i] << " in " << testo << " a inizio " << a_inizio;
        EXPECT_EQ(alcuni[i], cercate[i] ? attesi : std::vector<std::size_t>{})
            << PAROLE[i] << " in " << testo;
      }
    }
  }
}

// The walk that reads three bytes at once against the one-keyword walk, on random texts made of
// keyword pieces, case changes, long s, Kelvin sign, accented and no-break characters, near the
// end of the text too; long texts narrow the tables to the keywords searched.
TEST(RicercaAncorata, PostiDelleParoleComeUnaParolaAllaVoltaSuTestiACaso) {
  constexpr std::array<std::string_view, 9> PAROLE = {"pass", "pw",    "pwd", "codice", "codic",
                                                      "key",  "token", "_id", "bearer"};
  constexpr std::array<std::string_view, 20> PEZZI = {
      "pa",          "ss",     "PW", "d", "co",   "DIC", "e", "k",      "EY",     "\u212Aey",
      "to\u017Fken", "\u017F", "_i", "D", "bear", "er",  " ", "\u00E0", "\u00A0", "x"};
  const PostiDelleParole tutte(PAROLE, false);
  std::mt19937 caso(4242);
  for (int giro = 0; giro < 300; ++giro) {
    std::string testo;
    const std::size_t quanti = giro % 50 == 0 ? 40000 : caso() % 30;
    for (std::size_t i = 0; i < quanti; ++i) testo += PEZZI[caso() % PEZZI.size()];
    std::vector<bool> cercate(PAROLE.size());
    for (std::size_t i = 0; i < cercate.size(); ++i) cercate[i] = caso() % 3 != 0;
    const std::vector<std::vector<std::size_t>> posti = tutte.in(testo, cercate);
    for (std::size_t i = 0; i < PAROLE.size(); ++i) {
      const std::array<std::string_view, 1> sola = {PAROLE[i]};
      const std::vector<std::size_t> attesi =
          cercate[i] ? posti_delle_parole(ParoleIniziali(sola, false), testo) : std::vector<std::size_t>{};
      ASSERT_EQ(posti[i], attesi) << PAROLE[i] << " giro " << giro;
    }
  }
}

// The union of place lists is in order and without repeats.
TEST(RicercaAncorata, UnioneDeiPosti) {
  const std::vector<std::size_t> a = {0, 4, 9};
  const std::vector<std::size_t> b = {};
  const std::vector<std::size_t> c = {1, 4, 10, 12};
  const std::array<const std::vector<std::size_t>*, 3> liste = {&a, &b, &c};
  EXPECT_EQ(unione_dei_posti(liste), (std::vector<std::size_t>{0, 1, 4, 9, 10, 12}));
  EXPECT_TRUE(unione_dei_posti({}).empty());
}

}  // namespace
}  // namespace mirvessa::detection::rules::ancorata
