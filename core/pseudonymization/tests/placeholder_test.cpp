/*
 * Checks how placeholders are numbered: categories with the same label draw on one counter, and
 * the search for a free number moves that counter past the candidates it rejects. The search is
 * bounded, and the last tests fix the exact limit.
 */
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "pseudonymization/placeholder.h"

namespace mirvessa::pseudonymization {
namespace {

TEST(PlaceholderGenerator, CategorieConStessaEtichettaCondividonoIlContatore) {
  PlaceholderGenerator generatore;
  EXPECT_EQ(generatore.generate_placeholder(EntityCategory::Nome), "[PERSONA_1]");
  EXPECT_EQ(generatore.generate_placeholder(EntityCategory::Cognome), "[PERSONA_2]");
  EXPECT_EQ(generatore.generate_placeholder(EntityCategory::Email), "[EMAIL_1]");
  EXPECT_EQ(generatore.generate_placeholder(EntityCategory::NomeCompleto), "[PERSONA_3]");
}

TEST(PlaceholderGenerator, LiberoScartaICandidatiPresentiENonLiRiusa) {
  PlaceholderGenerator generatore;
  // Candidates are looked up without their brackets, so the bare PERSONA_2 rules out 2 just as
  // [PERSONA_1] rules out 1.
  EXPECT_EQ(generatore.generate_placeholder_libero(EntityCategory::Nome, "c'era [PERSONA_1] e PERSONA_2"),
            "[PERSONA_3]");
  EXPECT_EQ(generatore.generate_placeholder(EntityCategory::Nome), "[PERSONA_4]");
}

// A result is known to be absent from the text only if it is among the first 10,000 candidates;
// number 10,001 is returned unchecked.
TEST(PlaceholderGenerator, DopoDiecimilaCandidatiIlSuccessivoNonVieneProvato) {
  std::string testo;
  for (int numero = 1; numero <= 10'001; ++numero) testo += fmt::format("PERSONA_{} ", numero);
  PlaceholderGenerator generatore;
  // 10,001 is in the text as well, and is returned anyway.
  EXPECT_EQ(generatore.generate_placeholder_libero(EntityCategory::Cognome, testo), "[PERSONA_10001]");

  // The 10,000th candidate is still tested.
  std::string quasi;
  for (int numero = 1; numero <= 9'999; ++numero) quasi += fmt::format("PERSONA_{} ", numero);
  PlaceholderGenerator secondo;
  EXPECT_EQ(secondo.generate_placeholder_libero(EntityCategory::Cognome, quasi), "[PERSONA_10000]");
}

}  // namespace
}  // namespace mirvessa::pseudonymization
