#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "detection/detection.h"
#include "rules/carta_credito.h"
#include "verifica_trovate.h"

namespace mirvessa::detection::rules::carta_credito {
namespace {

TEST(CartaCredito, Luhn) {
  struct Caso {
    std::string_view testo;
    bool valido;
  };
  const Caso casi[] = {
      {"4111111111111111", true},
      {"4111 1111 1111 1111", true},
      {"4111-1111-1111-1111", true},
      {"4111111111111112", false},
      {"378282246310005", true},
      {"0", true},
      {"", false},
      {"abc", false},
      {"79927398713", true},
      {"79927398710", false},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(validate_luhn(caso.testo), caso.valido) << caso.testo;
  }
}

TEST(CartaCredito, PrefissoDiCircuito) {
  struct Caso {
    std::string_view cifre;
    bool noto;
  };
  const Caso casi[] = {
      {"4111", true},  {"5100", true},  {"5599", true},  {"5600", false}, {"2221", true},  {"2720", true},
      {"2220", false}, {"2721", false}, {"3400", true},  {"3700", true},  {"3500", false}, {"6011", true},
      {"6500", true},  {"6440", true},  {"6490", true},  {"6430", false}, {"6759", true},  {"6760", false},
      {"6761", true},  {"6763", true},  {"5018", true},  {"5020", true},  {"5038", true},  {"6304", true},
      {"3528", true},  {"3589", true},  {"3527", false}, {"3600", true},  {"3800", true},  {"3000", true},
      {"3050", true},  {"3060", false}, {"9111", false}, {"1234", false}, {"4", true},     {"", false},
      {"60", false},   {"601", false},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(prefisso_di_circuito(caso.cifre), caso.noto) << caso.cifre;
  }
}

TEST(CartaCredito, ParoleDellaCarta) {
  EXPECT_EQ(parole_carta().size(), 11u);
}

using prova::Attesa;

TEST(CartaCredito, RicercaNelTesto) {
  struct Caso {
    std::string testo;
    std::vector<Attesa> attese;  // in the order the passes report them
  };
  const Caso casi[] = {
      // grouped layout: no card word needed
      {"4111 1111 1111 1111", {{0, 19, true}}},
      // a card word adds the free-group finding over the same span
      {"carta 4111 1111 1111 1111", {{6, 25, true}, {6, 25, true}}},
      // digit run: reported even when Luhn fails
      {"4111111111111112", {{0, 16, false}}},
      {"4111111111111111", {{0, 16, true}}},
      {"3782 822463 10005", {{0, 17, true}}},
      // irregular groups only with a card word
      {"4111-111-11111-1111", {}},
      {"Visa: 4111-111-11111-1111", {{6, 25, true}}},
      // the trailing security code is left out by taking the longest passing group prefix
      {"carta 4111 1111 1111 1111 123", {{6, 25, true}, {6, 25, true}}},
      // a network prefix outside the table: only the unseparated run is reported
      {"carta 9111 1111 1111 1110", {}},
      {"9111111111111110", {{0, 16, true}}},
      {"411111111111", {}},          // twelve digits
      {"41111111111111111118", {}},  // twenty digits
      {"4111111111119", {{0, 13, true}}},
      // a run with a word character or a non-ASCII digit at its edge is no number of its own
      {"\u00E84111111111111111", {}},
      {"4111111111111111\u00E8", {}},
      {"x4111111111111111", {}},
      {"carta \u0664111 1111 1111 1111", {}},
      {"carta 41 11 11 11 11 11 11 11", {{6, 29, true}}},
      {"5500-0000-0000-0004 e 3782 822463 10005", {{0, 19, true}, {22, 39, true}}},
  };
  for (const Caso& caso : casi) {
    prova::verifica_trovate(caso.testo, find_carta_credito(caso.testo), caso.attese, "cc",
                            EntityCategory::CartaCredito);
  }
}

TEST(CartaCredito, IlMotoreTieneUnaSolaCopia) {
  const auto risultato = scan_deterministic("carta 4111 1111 1111 1111");
  ASSERT_TRUE(risultato.has_value());
  ASSERT_EQ(risultato->size(), 1u);
  EXPECT_EQ(risultato->front().category, EntityCategory::CartaCredito);
  EXPECT_EQ(risultato->front().start, 6u);
  EXPECT_EQ(risultato->front().end, 25u);
  EXPECT_TRUE(risultato->front().deterministically_validated);
}

}  // namespace
}  // namespace mirvessa::detection::rules::carta_credito
