#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/ricerca_ancorata.h"
#include "rules/via.h"
#include "shared_types/pattern.h"
#include "verifica_trovate.h"

namespace mirvessa::detection::rules::via {
namespace {

using prova::ai_posti_come_libera;
using prova::Attesa;

TEST(Indirizzo, TabelleDiParole) {
  EXPECT_EQ(parole_di_arresto().size(), 32u);
  EXPECT_EQ(parole_di_collegamento().size(), 38u);
  EXPECT_EQ(segni_di_numero().size(), 4u);
  EXPECT_EQ(estensioni().size(), 5u);
}

TEST(Indirizzo, Vie) {
  struct Caso {
    std::string testo;
    std::vector<Attesa> attese;
  };
  const Caso casi[] = {
      {"Via Roma 12", {{0, 11, false}}},
      {"Via Roma", {{0, 8, false}}},
      // one lower-case name word needs a house number after it
      {"via roma 12", {{0, 11, false}}},
      {"via roma", {}},
      {"via roma centro", {}},
      // a comma after a name word ends the address
      {"Via Roma, 12", {{0, 8, false}}},
      // a number marker counts only after a capitalised name
      {"Via Roma n. 12", {{0, 14, false}}},
      {"via roma n. 12", {}},
      // after the number: extensions and further numbers only
      {"Via Roma 12 scala 3", {{0, 19, false}}},
      {"Via Roma 12 scala B", {{0, 17, false}}},
      {"Via Roma 12 Milano", {{0, 11, false}}},
      {"Via Roma 12 14", {{0, 14, false}}},
      {"via dei mille 5", {{0, 15, false}}},
      {"Via dei Mille 5", {{0, 15, false}}},
      {"Viale Giulio Cesare 12/b", {{0, 24, false}}},
      {"(Via Roma 12)", {{1, 12, false}}},
      {"Via \u00c9tienne 3", {{0, 14, false}}},
      {"Via Roma presso Verdi", {{0, 8, false}}},
      {"Via 4 Novembre", {}},
      {"l'via Roma", {}},
      {"Xvia Roma", {}},
      // the line ends the address; a street-type word at the end of a line starts none
      {"Via Roma\n12", {{0, 8, false}}},
      {"Via\nRoma 12", {}},
      // a street-type word inside an address starts one of its own
      {"Piazza del Corso Vecchio", {{0, 24, false}, {11, 24, false}}},
      // nine words at most: the second street reaches further than the first, and the British
      // address that touches only its tail is skipped all the same
      {"Via Corso Alfa Beta Gamma Delta Epsilon Zeta Eta Theta 12 Mill Lane",
       {{0, 54, false}, {4, 57, false}}},
  };
  for (const Caso& caso : casi) {
    prova::verifica_trovate(caso.testo, find_indirizzo(caso.testo), caso.attese, "indirizzo",
                            EntityCategory::Indirizzo, false);
  }
}

TEST(Indirizzo, ComuniEIndirizziBritannici) {
  struct Caso {
    std::string testo;
    std::vector<prova::AttesaPiena> attese;
  };
  const Caso casi[] = {
      {"20100 Milano (MI)", {{6, 17, "comune_0", EntityCategory::Citta, std::nullopt}}},
      {"00100 Presso", {}},
      {"14 Mill Lane", {{0, 12, "via_0", EntityCategory::Indirizzo, std::nullopt}}},
      // one counter over the three passes
      {"Via Roma 12, 20100 Milano (MI)",
       {{0, 11, "indirizzo_0", EntityCategory::Indirizzo, std::nullopt},
        {19, 30, "comune_1", EntityCategory::Citta, std::nullopt}}},
      {"Via Roma 12 e 14 Mill Lane",
       {{0, 11, "indirizzo_0", EntityCategory::Indirizzo, std::nullopt},
        {14, 26, "via_1", EntityCategory::Indirizzo, std::nullopt}}},
      // a British address over an Italian street is skipped
      {"Via Roma 14 Mill Lane", {{0, 11, "indirizzo_0", EntityCategory::Indirizzo, std::nullopt}}},
  };
  for (const Caso& caso : casi) {
    prova::verifica_piena(caso.testo, find_indirizzo(caso.testo), caso.attese);
  }
}

// The places of the street-type words are walked sixty-four bytes at a time: on long texts of
// words of every kind (the street-type words in either case, with U+017F, "\u00E0" or
// "\u00C0", cut short or run on, words of other letters and lengths, words running across the
// sixty-four) and of every blank or other byte after them, the pattern tried at those places
// finds what the free search finds.
TEST(Indirizzo, PostiDeiTipiSuTestiLunghi) {
  const pattern::Pattern libero = pattern::Pattern::fisso(sorgente_strada());
  const pattern::Pattern ancorato = ancorata::ancora(sorgente_strada());
  const std::string_view parole[] = {"via",
                                     "Via",
                                     "VIA",
                                     "v.",
                                     "V.LE",
                                     "viale",
                                     "vicolo",
                                     "piazza",
                                     "P.ZZA",
                                     "p.za",
                                     "localita",
                                     "localit\u00E0",
                                     "LOCALIT\u00C0",
                                     "loc.",
                                     "\u017Ftrada",
                                     "corſo",
                                     "circonvallazione",
                                     "circonvallazionex",
                                     "strada",
                                     "str.",
                                     "borgo",
                                     "c.so",
                                     "calle",
                                     "comma",
                                     "come",
                                     "citt\u00E0",
                                     "cos\u00EC",
                                     "per",
                                     "largo",
                                     "largos",
                                     "x",
                                     "vi",
                                     "\u00E8via",
                                     "_via",
                                     "9via",
                                     "s",
                                     "\u212A",
                                     "frazione",
                                     "fraz.",
                                     "via.",
                                     "v..",
                                     "riviera"};
  const std::string_view dopo[] = {" ", " ", " ",      "\t",     "\u00A0", "\n", ".",
                                   ",", "",  "\u00E9", "\u2003", "_",      "1"};
  std::mt19937 caso(3307);
  for (int giro = 0; giro < 4000; ++giro) {
    std::string testo;
    const std::size_t quante = caso() % 60;
    for (std::size_t i = 0; i < quante; ++i) {
      testo += parole[caso() % std::size(parole)];
      testo += dopo[caso() % std::size(dopo)];
    }
    ASSERT_NO_FATAL_FAILURE(ai_posti_come_libera(libero, ancorato, testo, posti_dei_tipi(testo)));
  }
}

// The places of the CAPs are walked sixty-four bytes at a time: on long texts of digit runs of
// every length, after and before letters, blanks and characters beyond ASCII (numeric ones of
// other scripts and Latin-1 letters, which the walk steps over), the pattern tried at those places
// finds what the free search finds.
TEST(Indirizzo, PostiDeiCapSuTestiLunghi) {
  const pattern::Pattern libero = pattern::Pattern::fisso(sorgente_comune_dopo_cap());
  const pattern::Pattern ancorato = ancorata::ancora(sorgente_comune_dopo_cap());
  const std::string_view pezzi[] = {
      "20100",  "00184 ", "1012",         "123456", "7",      "Milano", "Roma (RM)",
      " ",      "\t",     "\u00A0",       "\n",     "x",      "_",      "\u00E0",
      "\u00B2", "\u0663", "\u0661\u0662", "\u2013", "\uFF11", "MI",     "di "};
  std::mt19937 caso(4409);
  for (int giro = 0; giro < 4000; ++giro) {
    std::string testo;
    const std::size_t quanti = caso() % 70;
    for (std::size_t i = 0; i < quanti; ++i) testo += pezzi[caso() % std::size(pezzi)];
    ASSERT_NO_FATAL_FAILURE(ai_posti_come_libera(libero, ancorato, testo, posti_dei_cap(testo)));
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules::via
