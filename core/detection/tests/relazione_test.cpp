#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "prefiltro/prefiltro.h"
#include "rules/relazione.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"
#include "verifica_trovate.h"

namespace mirvessa::detection::rules::relazione {
namespace {

using prova::TrovataAttesa;
constexpr auto RUOLO = EntityCategory::Ruolo;

TEST(Relazione, ListeDiParole) {
  EXPECT_EQ(parole_di_ruolo().size(), 32u);
  EXPECT_EQ(espressioni_di_contesto().size(), 12u);
}

TEST(Relazione, Intorno) {
  // 30 characters from "Contatto" to the word, 20 kept after it.
  const std::string testo =
      std::string(95, 'x') + "Contatto\n\tdi EMERGENZA: Anna (Madre) e altro ancora, poi basta";
  const std::size_t inizio = testo.find("Madre");
  EXPECT_EQ(intorno(testo, inizio, inizio + 5),
            std::string(60, 'x') + "contatto  di emergenza: anna (madre) e altro ancora, po");
  EXPECT_EQ(intorno("Zio", 0, 3), "zio");
}

// The word search skips words that hold a letter with no ASCII lower case; lower-casing must
// agree with it on every letter.
TEST(Relazione, LettereCheNonDiventanoAscii) {
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || !unicode::lettera(c) || minuscola_forse_ascii(c)) continue;
    std::string carattere;
    utf8::aggiungi(carattere, c);
    const std::string minuscola = unicode::minuscolo(carattere);
    EXPECT_TRUE(std::any_of(minuscola.begin(), minuscola.end(), [](char b) {
      return static_cast<unsigned char>(b) >= 0x80;
    })) << static_cast<std::uint32_t>(c);
  }
  EXPECT_EQ(unicode::minuscolo("\u212A"), "k");
}

TEST(Relazione, RicercaNelTesto) {
  struct Caso {
    std::string testo;
    std::vector<TrovataAttesa> attese;
  };
  const Caso casi[] = {
      // announced by a label
      {"Grado di parentela: figlio", {{20, 26, RUOLO}}},
      {"Relazione: Moglie", {{11, 17, RUOLO}}},
      {"Relazione: amico", {}},
      {"Rapporto :\t moglie", {{12, 18, RUOLO}}},
      {"Rapporto::moglie", {}},
      // a long run of blanks after a label that announces nothing
      {"Relazione" + std::string(20'000, ' ') + "1", {}},
      // near a context expression
      {"mia moglie", {}},
      {"madrelingua", {}},
      {"In caso di emergenza chiamare mia moglie", {{34, 40, RUOLO}}},
      {"Contatto\ndi emergenza: Anna Verdi (madre)", {{35, 40, RUOLO}}},
      {"Contatto  di emergenza: Anna Verdi (madre)", {}},
      {"Figli a carico: 2, figlio", {{19, 25, RUOLO}}},
      // words end at the first character that is no letter, ASCII or not
      {"A carico: figlio\u00A0e nipote\u00E8 e \u00E8cugino e FRATELLO", {{10, 16, RUOLO}, {42, 50, RUOLO}}},
      {"A carico: F\u0130GLIO e mogl\u012Be", {}},
      // 90 characters before the word, 20 after
      {"A carico" + std::string(82, '.') + "figlio", {{90, 96, RUOLO}}},
      {"A carico" + std::string(83, '.') + "figlio", {}},
      {"figlio" + std::string(12, '.') + "a carico", {{0, 6, RUOLO}}},
      {"figlio" + std::string(13, '.') + "a carico", {}},
      // the announced word comes first and is not counted twice
      {"In caso di emergenza: moglie. Relazione: madre", {{41, 46, RUOLO}, {22, 28, RUOLO}}},
  };
  for (const Caso& caso : casi) {
    prova::verifica_senza_segnaposto(caso.testo, find_relazione(caso.testo), caso.attese, "relazione",
                                     ConfidenceLevel::Medium);
  }
}

// Within a scan the index of the text's words may tell that no role word is there; it must never
// hide one, wherever it stands (after digits, in upper case, next to letters outside ASCII).
TEST(Relazione, ConLIndiceDelTestoComeSenza) {
  const std::string testi[] = {
      "In caso di emergenza: MOGLIE",
      "A carico: 2zio e 3Figlia",
      "A carico: \u00E8zio, zio\u00E8 e \u212Azio",
      "Grado di parentela: figlio",
      "Relazione: amico, servizio e azione",
      "Relazionemoglie, RAPPORTOzio e grado di parentelaFiglio",
      "",
  };
  for (const std::string& testo : testi) {
    const auto senza = find_relazione(testo);
    const prefiltro::AmbitoIndice ambito(testo);
    const auto con = find_relazione(testo);
    ASSERT_TRUE(senza && con) << testo;
    ASSERT_EQ(con->size(), senza->size()) << testo;
    for (std::size_t i = 0; i < con->size(); ++i) {
      EXPECT_EQ((*con)[i].start, (*senza)[i].start) << testo;
      EXPECT_EQ((*con)[i].end, (*senza)[i].end) << testo;
    }
  }
}

// The role words as plain rules read them: each run of letters, lower-cased in full, against the list.
std::vector<pattern::Intervallo> parole_di_ruolo_una_a_una(std::string_view testo) {
  std::vector<pattern::Intervallo> parole;
  const auto lettera_a = [&](std::size_t pos, std::size_t* lunghezza) {
    const char32_t c = utf8::decodifica(testo, pos, lunghezza);
    return c < 0x80 ? (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') : unicode::lettera(c);
  };
  for (std::size_t pos = 0; pos < testo.size();) {
    std::size_t lunghezza = 0;
    if (!lettera_a(pos, &lunghezza)) {
      pos += lunghezza;
      continue;
    }
    const std::size_t inizio = pos;
    while (pos < testo.size() && lettera_a(pos, &lunghezza)) pos += lunghezza;
    const std::string minuscola = unicode::minuscolo(testo.substr(inizio, pos - inizio));
    const auto ruoli = parole_di_ruolo();
    if (std::find(ruoli.begin(), ruoli.end(), minuscola) != ruoli.end()) parole.push_back({inizio, pos});
  }
  return parole;
}

// The walk that looks at sixteen bytes at a time finds the words a character-by-character reading
// finds, wherever a block boundary or the end of the text falls.
TEST(Relazione, ParoleDiRuoloComeUnaAUna) {
  std::mt19937 caso(7202);
  const char* const pezzi[] = {"zio",        "Zia",       "MOGLIE",    "figlio",    "figli",
                               "nonnaa",     "Tutore",    "curatore",  "familiare", "famigliare",
                               "convivente", "\u212Azio", "\u0130zia", "zio\u00E8", "\u00E8zio",
                               "\u00DF",     "\u00E9",    "\u20AC",    "\u00A0",    "\u2013",
                               "_",          "9",         " ",         " ",         ", ",
                               "\n",         "relazione", "Parentela", "ab",        "xyzxyzxyzxyzxyzxyz",
                               "\u4E2D",     "\u00D7",    "\u00F7",    "\u00C0",    "\u00FF",
                               "\u00BF",     "zio\u00D7"};
  for (int giro = 0; giro < 2000; ++giro) {
    std::string testo;
    const int quanti = static_cast<int>(caso() % 24);
    for (int i = 0; i < quanti; ++i) testo += pezzi[caso() % std::size(pezzi)];
    const std::vector<pattern::Intervallo> attese = parole_di_ruolo_una_a_una(testo);
    EXPECT_EQ(parole_di_ruolo_in(testo), attese) << testo;
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules::relazione
