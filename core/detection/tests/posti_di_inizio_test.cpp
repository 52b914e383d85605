#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "prefiltro/prefiltro.h"
#include "rules/posti_di_inizio.h"
#include "shared_types/pattern.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::ancorata {
namespace {

// Reads SPAZI as "_" so that the expected strings stay legible.
std::vector<std::pair<std::string, bool>> leggibili(const std::vector<InizioLetterale>& inizi) {
  std::vector<std::pair<std::string, bool>> risultato;
  for (const InizioLetterale& inizio : inizi) {
    std::string testo = inizio.testo;
    std::replace(testo.begin(), testo.end(), SPAZI, '_');
    risultato.emplace_back(testo, inizio.a_inizio_di_parola);
  }
  return risultato;
}

// The strings a match begins with: alternatives and small classes spelled out in lower case, runs
// of white space as one, optional items both ways, a string that another one begins left out,
// and none at all where a match may begin with a class, white space or nothing.
TEST(RicercaAncorata, InizioLetteraleDallaSorgente) {
  using Attesi = std::optional<std::vector<std::pair<std::string, bool>>>;
  struct Caso {
    std::string_view sorgente;
    Attesi attesi;
  };
  const Caso casi[] = {
      {R"((?i)\b(?:È|era|erano)\s+un[ao]?\b)",
       Attesi{{{"era_un", true}, {"erano_un", true}, {"\u00E8_un", true}}}},
      {R"((?i)\bd(?:i|['’])\s*etnia)", Attesi{{{"d'_etnia", true},
                                               {"d'etnia", true},
                                               {"di_etnia", true},
                                               {"dietnia", true},
                                               {"d\u2019_etnia", true},
                                               {"d\u2019etnia", true}}}},
      {R"(\[\s*[xX]\s*\])", Attesi{{{"[_x_]", false}, {"[_x]", false}, {"[x_]", false}, {"[x]", false}}}},
      {R"(\bfoo|bar(?=x)baz|\b\+\s?Europa)",
       Attesi{{{"+_europa", false}, {"+europa", false}, {"barbaz", false}, {"foo", true}}}},
      {R"(\b(?:x|y)+z)", Attesi{{{"x", true}, {"y", true}}}},
      {R"((?-i:Sud)\s+chiama\s+Nord)", Attesi{{{"sud_chiama_n", false}}}},
      {R"(\bmutazion[ei]\s+(?:del\s+)?[A-Z]\d)", Attesi{{{"mutazione_", true}, {"mutazioni_", true}}}},
      {R"(\b\w+ia)", std::nullopt},
      {R"(\b(?:lo|la)?\s*condanna)", std::nullopt},
      {R"((?:ab)?c?)", std::nullopt},
      {R"(a\1)", std::nullopt},
      {R"((?x)a b)", std::nullopt},
  };
  for (const Caso& caso : casi) {
    const std::optional<std::vector<InizioLetterale>> inizi = inizi_letterali(caso.sorgente);
    ASSERT_EQ(inizi.has_value(), caso.attesi.has_value()) << caso.sorgente;
    if (inizi) {
      EXPECT_EQ(leggibili(*inizi), *caso.attesi) << caso.sorgente;
    }
  }
}

// Every character reads as (?i) sees it: two characters read the same exactly when a pattern
// holding one of them matches the other, and white space is what \s matches.
TEST(RicercaAncorata, LetturaComePatternInsensibile) {
  const pattern::Pattern leggibile = pattern::Pattern::fisso(
      R"((?i)^[\x{21}-\x{7e}\x{e0}-\x{e4}\x{e6}-\x{f6}\x{f8}-\x{fe}\x{2010}-\x{2027}\x{202a}-\x{202e}\x{2030}-\x{205e}]$)");
  const pattern::Pattern spazio = pattern::Pattern::fisso(R"(^\s$)");
  std::vector<std::pair<std::string, std::string>> letti;  // a character, its reading
  std::set<std::string> letture;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string carattere;
    utf8::aggiungi(carattere, c);
    const std::string lettura = come_in_un_inizio(carattere, 0);
    ASSERT_EQ(lettura == std::string(1, SPAZI), *spazio.trova(carattere)) << static_cast<std::uint32_t>(c);
    if (lettura == std::string(1, SPAZI)) continue;
    ASSERT_EQ(!lettura.empty(), *leggibile.trova(carattere)) << static_cast<std::uint32_t>(c);
    if (lettura.empty()) continue;
    letti.emplace_back(carattere, lettura);
    letture.insert(lettura);
  }
  for (const std::string& lettura : letture) {
    const pattern::Pattern uguale = pattern::Pattern::fisso("(?i)^" + pattern::escape(lettura) + "$");
    for (const auto& [carattere, sua] : letti) {
      EXPECT_EQ(*uguale.trova(carattere), sua == lettura) << lettura << " " << carattere;
    }
  }
}

// The places of several patterns in one walk are where each pattern's strings stand, read
// caselessly, over any run of white space, after no ASCII word character when the pattern opens
// with \b; a pattern not asked for, or one whose beginnings are unknown, gets none.
TEST(RicercaAncorata, PostiDiInizioDiPiuModelli) {
  const std::vector<std::string> sorgenti = {R"((?i)\bstrada)", R"((?i)\bdi\s+fede)", R"((?i)\[\s*x\])",
                                             R"((?i)\w+ia)", R"((?i)\bè\s+rom)"};
  const PostiDiInizio posti(sorgenti);
  EXPECT_TRUE(posti.ancorabile(0) && posti.ancorabile(1) && posti.ancorabile(2) && posti.ancorabile(4));
  EXPECT_FALSE(posti.ancorabile(3));
  struct Caso {
    std::string testo;
    std::vector<std::vector<std::size_t>> attesi;
  };
  const Caso casi[] = {
      {"STRADA \u017Ftrada autostrada _strada \u00E0strada", {{0, 7, 36}, {}, {}, {}, {}}},
      {"di \u00A0\n fede, DI FEDE, di\tfedele, di, difede", {{}, {0, 13, 22}, {}, {}, {}}},
      {"a[x] [ \u2003x] [y]", {{}, {}, {1, 5}, {}, {}}},
      {"\u00C8 rom, \u00E8\u00A0Rom, c\u00E8 rom", {{}, {}, {}, {}, {0, 8}}},
      {"strad di", {{}, {}, {}, {}, {}}},
      {"", {{}, {}, {}, {}, {}}},
  };
  const std::vector<bool> tutti(sorgenti.size(), true);
  for (const Caso& caso : casi) EXPECT_EQ(posti.posti(caso.testo, tutti), caso.attesi) << caso.testo;
  const std::vector<bool> solo_il_primo = {true, false, false, false, false};
  EXPECT_EQ(posti.posti("strada di fede", solo_il_primo),
            (std::vector<std::vector<std::size_t>>{{0}, {}, {}, {}, {}}));
}

// Whether `stringa` (as `inizi_letterali` writes it) stands at `pos`, read one character at a time.
bool sta_a(std::string_view testo, std::size_t pos, std::string_view stringa) {
  const std::string spazi(1, SPAZI);
  while (!stringa.empty()) {
    if (pos >= testo.size()) return false;
    const std::string lettura = come_in_un_inizio(testo, pos);
    if (lettura.empty() || !stringa.starts_with(lettura)) return false;
    stringa.remove_prefix(lettura.size());
    pos = utf8::avanza(testo, pos);
    if (lettura == spazi) {
      while (pos < testo.size() && come_in_un_inizio(testo, pos) == spazi) pos = utf8::avanza(testo, pos);
    }
  }
  return true;
}

// The walk for many patterns, sixteen bytes at a time where it can be, gives each pattern the
// places where one of its strings stands, read character by character from every place: on
// random texts of ASCII and other word starts, long s, Kelvin sign, accents and white space
// across the blocks' edges, for patterns whose first bytes the blocks find (few after no word
// character, or many) and for patterns whose first bytes they leave to the walk byte by byte;
// also when the index of the text leaves out the strings the text cannot hold.
TEST(RicercaAncorata, PostiDiInizioComeCarattereACarattere) {
  const std::vector<std::vector<std::string>> tabelle = {
      {R"((?i)\bdi\s+fede)", R"((?i)\[\s*x\])", R"((?i)\b(?:è|era)\s+rom)", R"((?i)\bstrada)",
       R"((?i)\+\s?europa)", R"((?i)\bsk)", R"((?i)\bà_x)", R"((?i)\w+ia)", R"((?i)ast)", R"((?i)(?:sc|àz))",
       R"((?i)\bx\s+rom)", R"((?i)\+)"},
      {R"((?i)\bdi\s+fede)", R"((?i)(?:ab|cd|ef|gh|ij)x)", R"((?i)\bstrada)"},
      {R"((?i)\b(?:ab|cd|ef|gh|ij|ra|st|x|k7)\s+rom)", R"((?i)\bdi\s+fede)", R"((?i)\bàz)", R"((?i)\b7-a)"},
  };
  const std::string_view pezzi[] = {"di",     "DI",     " ",   "fede",   "[",      "x",     "]",
                                    "\u00E8", "\u00C8", "era", "rom",    "strada", "+",     "europa",
                                    "s",      "\u017F", "k",   "\u212A", "\u00E0", "_",     "a",
                                    "ast",    "c",      "z",   "ab",     "cd",     "ij",    "\u00A0",
                                    "\u2003", "\n",     "7",   "-",      "\u2019", "\u4E2D"};
  std::mt19937 caso(170717);
  for (const std::vector<std::string>& sorgenti : tabelle) {
    const PostiDiInizio posti(sorgenti);
    for (int giro = 0; giro < 1500; ++giro) {
      std::string testo;
      const std::size_t quanti = caso() % 60;
      for (std::size_t i = 0; i < quanti; ++i) testo += pezzi[caso() % std::size(pezzi)];
      std::vector<bool> cercati(sorgenti.size());
      for (std::size_t modello = 0; modello < sorgenti.size(); ++modello) cercati[modello] = caso() % 4 != 0;
      std::vector<std::vector<std::size_t>> attesi(sorgenti.size());
      for (std::size_t pos = 0; pos < testo.size(); pos = utf8::avanza(testo, pos)) {
        for (std::size_t modello = 0; modello < sorgenti.size(); ++modello) {
          if (!cercati[modello] || !posti.ancorabile(modello)) continue;
          const std::vector<InizioLetterale> inizi = *inizi_letterali(sorgenti[modello]);
          const bool sta = std::any_of(inizi.begin(), inizi.end(), [&](const InizioLetterale& inizio) {
            return (!inizio.a_inizio_di_parola || puo_iniziare_parola(testo, pos)) &&
                   sta_a(testo, pos, inizio.testo);
          });
          if (sta) attesi[modello].push_back(pos);
        }
      }
      ASSERT_EQ(posti.posti(testo, cercati), attesi) << testo;
      const prefiltro::IndiceParole parole(testo);
      ASSERT_EQ(posti.posti(testo, cercati, parole), attesi) << testo;
    }
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules::ancorata
