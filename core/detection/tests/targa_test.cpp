#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "rules/ricerca_ancorata.h"
#include "rules/targa.h"
#include "verifica_trovate.h"

namespace mirvessa::detection::rules::targa {
namespace {

using prova::Attesa;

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

std::vector<std::pair<std::size_t, std::size_t>> estremi(const std::vector<pattern::Match>& trovate) {
  std::vector<std::pair<std::size_t, std::size_t>> risultato;
  for (const pattern::Match& m : trovate) risultato.emplace_back(m.start(), m.end());
  return risultato;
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

}  // namespace
}  // namespace mirvessa::detection::rules::targa
