/*
 * Checks the single-character predicates against a table of code points and the whole-string case
 * mappings against fixed UTF-8 results. The rows include code points that belong to several
 * classes at once or to none. The mappings work on strings, since one character can become two and
 * a result can depend on its neighbours.
 */
#include "shared_types/unicode.h"

#include <gtest/gtest.h>

namespace mirvessa::unicode {
namespace {

TEST(Unicode, ClassiDiCarattere) {
  struct Caso {
    char32_t c;
    bool spazio, alfabetico, numerico, maiuscola, minuscola;
  };
  const Caso casi[] = {
      {U' ', true, false, false, false, false},
      {U'\t', true, false, false, false, false},
      {0x00A0, true, false, false, false, false},  // no-break space is White_Space
      {0x2028, true, false, false, false, false},
      {0x200B, false, false, false, false, false},  // zero-width space is not
      {U'a', false, true, false, false, true},
      {U'Z', false, true, false, true, false},
      {U'à', false, true, false, false, true},
      {U'È', false, true, false, true, false},
      {0x0301, false, false, false, false, false},  // combining acute: not Alphabetic
      {U'7', false, false, true, false, false},
      {0x00B2, false, false, true, false, false},  // superscript two (No)
      {0x216B, false, true, true, true, false},    // Roman numeral twelve (Nl, Alphabetic, Uppercase)
      {0x0663, false, false, true, false, false},  // Arabic-Indic three (Nd)
      {U'_', false, false, false, false, false},
      {0x00AA, false, true, false, false, true},  // feminine ordinal
  };
  for (const Caso& caso : casi) {
    // Names a failing row by its code point in decimal, so 0x216B shows as 8555.
    SCOPED_TRACE(static_cast<unsigned>(caso.c));
    EXPECT_EQ(spazio(caso.c), caso.spazio);
    EXPECT_EQ(alfabetico(caso.c), caso.alfabetico);
    EXPECT_EQ(numerico(caso.c), caso.numerico);
    EXPECT_EQ(maiuscola(caso.c), caso.maiuscola);
    EXPECT_EQ(minuscola(caso.c), caso.minuscola);
    EXPECT_EQ(lettera(caso.c), caso.alfabetico);
    // Either property is enough: superscript two passes as numeric alone, while the combining
    // acute has neither and fails.
    EXPECT_EQ(lettera_o_cifra(caso.c), caso.alfabetico || caso.numerico);
  }
}

TEST(Unicode, MappaturaCompletaDelleMaiuscole) {
  EXPECT_EQ(minuscolo("CITTÀ Perché"), "città perché");
  EXPECT_EQ(minuscolo("\u0130"), "i\u0307");  // full mapping, root locale (not Turkish)
  // Sigma depends on its place: the first becomes σ, the one ending the word ς.
  EXPECT_EQ(minuscolo("ΣΑΣ"), "σας");
  // The sharp s expands, so six characters become seven.
  EXPECT_EQ(maiuscolo("straße"), "STRASSE");
  EXPECT_EQ(maiuscolo("rssmra85t10a562s"), "RSSMRA85T10A562S");
  EXPECT_EQ(maiuscolo(""), "");
}

}  // namespace
}  // namespace mirvessa::unicode
