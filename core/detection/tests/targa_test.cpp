#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "prefiltro/prefiltro.h"
#include "rules/ricerca_ancorata.h"
#include "rules/targa.h"
#include "shared_types/utf8.h"
#include "verifica_trovate.h"

namespace mirvessa::detection::rules::targa {
namespace {

using prova::Attesa;
using prova::estremi;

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

// The British and the foreign plates, searched only where one may begin, are what the free search
// finds: random texts of capitals, digits, separators and characters beyond ASCII, long enough
// for the walk to the next digit to go sixteen bytes at a time.
TEST(Targa, PostiComeLaRicercaLibera) {
  const pattern::Pattern britannica = pattern::Pattern::fisso(sorgente_targa_britannica());
  const pattern::Pattern britannica_ancorata = ancorata::ancora(sorgente_targa_britannica());
  const pattern::Pattern estera = pattern::Pattern::fisso(sorgente_targa_estera());
  const pattern::Pattern estera_ancorata = ancorata::ancora(sorgente_targa_estera());
  const std::string_view pezzi[] = {
      "AB", "X", "CDE",           "12", "3",  "456789", " ",      "-",     "\u00A0", "\u0663", "\u00E0", "a",
      "_",  "9", "Kennzeichen: ", "\n", "ab", "\u00C0", "\u2013", "\u4E2D"};
  std::mt19937 caso(4217);
  for (int giro = 0; giro < 3000; ++giro) {
    std::string testo;
    const std::size_t quanti = caso() % 40;
    for (std::size_t i = 0; i < quanti; ++i) testo += pezzi[caso() % std::size(pezzi)];
    auto britanniche_attese = britannica.tutte(testo);
    const std::vector<std::size_t> sigle = ancorata::posti_di_sigla(testo);
    auto britanniche =
        ancorata::tutte_dove(britannica, britannica_ancorata, testo, ancorata::dai_posti(sigle));
    ASSERT_TRUE(britanniche_attese && britanniche);
    ASSERT_EQ(estremi(*britanniche), estremi(*britanniche_attese)) << testo;
    auto estere_attese = estera.tutte(testo);
    auto estere = ancorata::tutte_dove(estera, estera_ancorata, testo, prossima_targa_estera);
    ASSERT_TRUE(estere_attese && estere);
    ASSERT_EQ(estremi(*estere), estremi(*estere_attese)) << testo;
  }
}

// The Italian and the British plates searched at the places `posti_delle_targhe` gives are what
// the free search finds: random texts of plates of every shape, cut and joined with letters,
// digits and separators, and with the characters beyond ASCII that may stand in a plate (U+017F,
// U+212A, U+00A0, digits of other scripts) or that the walk steps over (Latin-1 letters, general
// punctuation) or that look like a plate's letters and are none (U+0410).
TEST(Targa, PostiDelleTargheComeLaRicercaLibera) {
  const pattern::Pattern italiana = pattern::Pattern::fisso(sorgente_targa());
  const pattern::Pattern italiana_ancorata = ancorata::ancora(sorgente_targa());
  const pattern::Pattern britannica = pattern::Pattern::fisso(sorgente_targa_britannica());
  const pattern::Pattern britannica_ancorata = ancorata::ancora(sorgente_targa_britannica());
  const std::string_view targhe[] = {"AB 123 CD",
                                     "ab-123-cd",
                                     "AB\u00A0123\u00A0CD",
                                     "\u212A\u017F\u00A0\u0663\u0664\u0665\u00A0\u212AZ",
                                     "\u212A\u017F123ZZ",
                                     "AB\u0663\u0664\u0665CD",
                                     "AB12\u0663CD",
                                     "AB\u00A012\u0663 CD",
                                     "AB12 CDE",
                                     "AB12\u00A0CDE",
                                     "AB\u0663\u0664CDE",
                                     "AB1\u0664 CDE",
                                     "\u212A\u212A\u00A0\u0663\u0664\u0665 CD"};
  const std::string_view pezzi[] = {
      "AB",     "ab",     "Zx",     "CD",     "CDE",    "K",      "s",      "I",      "o",      "12",
      "3",      "123",    "456",    "7890",   " ",      "-",      "_",      "\n",     ".",      "\u00A0",
      "\u212A", "\u017F", "\u0663", "\uFF11", "\u00E0", "\u00C9", "\u2013", "\u20AC", "\u4E2D", "\u0410"};
  std::mt19937 caso(5113);
  for (int giro = 0; giro < 20000; ++giro) {
    std::string testo;
    const std::size_t quanti = caso() % 30;
    for (std::size_t i = 0; i < quanti; ++i) {
      testo += caso() % 4 == 0 ? targhe[caso() % std::size(targhe)] : pezzi[caso() % std::size(pezzi)];
    }
    const PostiDelleTarghe posti = posti_delle_targhe(testo);
    for (const std::vector<std::size_t>* lista : {&posti.italiane, &posti.britanniche}) {
      ASSERT_TRUE(std::is_sorted(lista->begin(), lista->end()));
      for (const std::size_t posto : *lista) ASSERT_FALSE(utf8::continuazione(testo[posto])) << testo;
    }
    auto italiane_attese = italiana.tutte(testo);
    auto italiane =
        ancorata::tutte_dove(italiana, italiana_ancorata, testo, ancorata::dai_posti(posti.italiane));
    ASSERT_TRUE(italiane_attese && italiane);
    ASSERT_EQ(estremi(*italiane), estremi(*italiane_attese)) << testo;
    auto britanniche_attese = britannica.tutte(testo);
    auto britanniche =
        ancorata::tutte_dove(britannica, britannica_ancorata, testo, ancorata::dai_posti(posti.britanniche));
    ASSERT_TRUE(britanniche_attese && britanniche);
    ASSERT_EQ(estremi(*britanniche), estremi(*britanniche_attese)) << testo;
  }
}

// Each foreign label announces a plate, in capitals too, as the engine reads the text (with the
// index of its words): a text that holds one is searched.
TEST(Targa, OgniEtichettaEsteraAnnuncia) {
  for (const std::string_view etichetta : etichette_estere()) {
    for (const bool maiuscole : {false, true}) {
      std::string scritta(etichetta);
      if (maiuscole) {
        for (char& c : scritta) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (const std::size_t i_acuta = scritta.find("\u00ED"); i_acuta != std::string::npos) {
          scritta.replace(i_acuta, 2, "\u00CD");
        }
      }
      const std::string testo = "vedi " + scritta + ": M 1234";
      const prefiltro::AmbitoIndice ambito(testo);
      const auto trovate = find_targa(testo);
      ASSERT_TRUE(trovate.has_value());
      ASSERT_EQ(trovate->size(), 1u) << testo;
      EXPECT_EQ((*trovate)[0].original_value, "M 1234") << testo;
    }
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules::targa
