/*
 * Checks the IBAN rule from its parts up to the search in a text. The check digits, the composed
 * pattern and the table of country lengths are tested alone, then find_iban is run on whole
 * strings. Italian codes and foreign ones follow different paths: an Italian form with wrong check
 * digits is still reported, a foreign one is dropped. The last test fixes the order and numbering
 * that result from the two searches.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "rules/iban.h"
#include "verifica_trovate.h"

namespace mirvessa::detection::rules::iban {
namespace {

using prova::Attesa;

TEST(Iban, ControlloMod97Italiano) {
  struct Caso {
    std::string_view candidato;
    bool valido;
  };
  // Separators are removed before counting, and 27 characters must remain. The last case has
  // exactly 27 with its full stop counted, so it is the character itself that fails, not the
  // length.
  const Caso casi[] = {
      {"IT60X0542811101000000123456", true},       {"IT60 X054 2811 1010 0000 0123 456", true},
      {"IT60-X054-2811-1010-0000-0123-456", true}, {"IT61X0542811101000000123456", false},
      {"it60x0542811101000000123456", false},   // the caller upper-cases first
      {"IT60X054281110100000012345", false},    // 26 characters
      {"IT60X05428111010000001234567", false},  // 28 characters
      {"DE89370400440532013000", false},        // a valid IBAN, but not an Italian one
      {"IT60X0542811101000000123.56", false},   // punctuation is not a character of an IBAN
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(validate_iban_checksum(caso.candidato), caso.valido) << caso.candidato;
  }
}

TEST(Iban, ModelloCompostoDalSuoSchema) {
  // The pieces add up to the Italian length: 2 for the country, 2 digits, 1 letter, 10, 11 and 1
  // make 27. Up to three separators may follow each character but the last, so a match ends on the
  // code itself. The group of ten admits letters as well as digits, which lets a bank code written
  // with O for 0 be found and then repaired.
  EXPECT_EQ(
      sorgente_iban_regex(),
      R"((?i)\bIT[ \x{a0}\t.\-/\r\n]{0,3}(?:[0-9][ \x{a0}\t.\-/\r\n]{0,3}){2}[A-Z][ \x{a0}\t.\-/\r\n]{0,3})"
      R"((?:[0-9A-Z][ \x{a0}\t.\-/\r\n]{0,3}){10}(?:[A-Z0-9][ \x{a0}\t.\-/\r\n]{0,3}){11}[A-Z0-9]\b)");
}

TEST(Iban, TabellaDeiPaesi) {
  struct Caso {
    std::string_view paese;
    std::optional<std::size_t> lunghezza;
  };
  // Italy has no entry because its codes have their own pattern.
  const Caso casi[] = {{"AD", 24}, {"DE", 22}, {"FR", 27},           {"MT", 31},
                       {"NO", 15}, {"XK", 20}, {"IT", std::nullopt}, {"US", std::nullopt}};
  for (const Caso& caso : casi) {
    EXPECT_EQ(lunghezza_iban_estero(caso.paese), caso.lunghezza) << caso.paese;
  }
}

TEST(Iban, RicercaNelTesto) {
  struct Caso {
    std::string testo;
    std::vector<Attesa> attese;
  };
  // Ends are byte offsets with separators included: 27 characters and 6 blanks from position 5 end
  // at 38, and a no-break space, two bytes long, turns 33 into 34. The German code has 22
  // characters and 5 blanks, so it ends at 27 and the trailing "1234" stays out.
  const Caso casi[] = {
      {"IBAN IT60 X054 2811 1010 0000 0123 456", {{5, 38, true}}},
      {"iban it60 x054 2811 1010 0000 0123 456", {{5, 38, true}}},
      {"IT60 XO54 2811 1010 0000 0123 456", {{0, 33, true}}},         // O read as 0 in the bank code
      {"IT60X054281110100000012345O", {{0, 27, false}}},              // the account number is not repaired
      {"IT61 X054 2811 1010 0000 0123 456", {{0, 33, false}}},        // wrong check digits
      {"IT60\xc2\xa0X054/2811.1010-0000 0123 456", {{0, 34, true}}},  // every separator kind
      {"IT60 X054 2811. 1010 0000 0123 456", {}},                     // runs into the next sentence
      {"DE89 3704 0044 0532 0130 00 1234", {{0, 27, true}}},          // stops at the country's length
      {"GB82 WEST 1234 5698 7654 32", {{0, 27, true}}},
      {"DE89 3704 0044 0532 0130 01", {}},  // foreign check fails
      {"DE89 3704 0044 0532 0130", {}},     // too short for its country
      {"XX89 3704 0044 0532 0130 00", {}},  // country outside the table
      {"de89 3704 0044 0532 0130 00", {}},  // the foreign form is upper case only
  };
  for (const Caso& caso : casi) {
    prova::verifica_trovate(caso.testo, find_iban(caso.testo), caso.attese, "iban", EntityCategory::Iban);
  }
}

// Findings come in search order, not text order: the Italian code at 30 precedes the French one at
// 0. Both searches share one counter, with ids counted from 0 and placeholders from 1.
TEST(Iban, ItalianoPrimaDelloStranieroConNumerazioneUnica) {
  const auto trovate = find_iban("FR1420041010050500013M02606 e IT60X0542811101000000123456");
  ASSERT_TRUE(trovate.has_value());
  ASSERT_EQ(trovate->size(), 2u);
  EXPECT_EQ((*trovate)[0].start, 30u);
  EXPECT_EQ((*trovate)[0].id, "iban_0");
  EXPECT_EQ((*trovate)[0].placeholder, "[IBAN_1]");
  EXPECT_EQ((*trovate)[1].start, 0u);
  EXPECT_EQ((*trovate)[1].end, 27u);
  EXPECT_EQ((*trovate)[1].id, "iban_1");
  EXPECT_EQ((*trovate)[1].placeholder, "[IBAN_2]");

  // With the codes swapped, search order and text order agree, and the numbering is the same as
  // before.
  const auto in_ordine = find_iban("IT60X0542811101000000123456 e FR1420041010050500013M02606");
  ASSERT_TRUE(in_ordine.has_value());
  ASSERT_EQ(in_ordine->size(), 2u);
  EXPECT_EQ((*in_ordine)[0].id, "iban_0");
  EXPECT_EQ((*in_ordine)[0].start, 0u);
  EXPECT_EQ((*in_ordine)[0].end, 27u);
  EXPECT_EQ((*in_ordine)[1].id, "iban_1");
  EXPECT_EQ((*in_ordine)[1].placeholder, "[IBAN_2]");
  EXPECT_EQ((*in_ordine)[1].start, 30u);
  EXPECT_EQ((*in_ordine)[1].end, 57u);
}

}  // namespace
}  // namespace mirvessa::detection::rules::iban
