/*
 * Pins down how approved texts are remembered: a bounded set keyed by the fingerprint of the
 * trimmed text, from which the oldest entry leaves first. AiState holds two such sets, one for
 * approved texts and one for texts under review, and an entry in the second must not count in the
 * first. The free function impronta hashes its input as given, while Approvati::impronta trims it
 * first.
 */
#include "desktop/ai_approvazione.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace mirvessa::desktop {
namespace {

TEST(Approvati, ImprontaCapienzaEOrdine) {
  Approvati approvati;
  approvati.approva(" testo ");
  EXPECT_TRUE(approvati.e_approvato("testo"));
  EXPECT_TRUE(approvati.e_approvato("\ttesto\n"));
  const std::string impronta = "7ca0172850c53065046beeac3cdec3fe921532dbfebdf7efeb5c33d019cd7798";
  EXPECT_EQ(Approvati::impronta(" testo "), impronta);
  EXPECT_EQ(Approvati::impronta("testo"), impronta);
  EXPECT_EQ(Approvati::impronta(" \n"), std::nullopt);
  approvati.approva("   ");
  approvati.approva("");
  EXPECT_FALSE(approvati.e_approvato(" "));
  EXPECT_FALSE(approvati.e_approvato(""));

  // Entering "testo" again does not renew it: it is still the oldest, and the first to go.
  for (int i = 0; i < 255; ++i) approvati.approva("voce " + std::to_string(i));
  approvati.approva("testo");
  EXPECT_TRUE(approvati.e_approvato("testo"));
  // The set is full here with 256 entries, "testo" and "voce 0" to "voce 254". This is the 257th
  // distinct text, so one entry must go.
  approvati.approva("voce 255");
  EXPECT_FALSE(approvati.e_approvato("testo"));
  EXPECT_TRUE(approvati.e_approvato("voce 0"));
  EXPECT_TRUE(approvati.e_approvato("voce 255"));
}

TEST(Approvazione, ImprontaSenzaRitaglio) {
  EXPECT_EQ(impronta("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_NE(impronta(" abc"), impronta("abc"));
  EXPECT_EQ(impronta("").size(), 64u);
}

TEST(Approvazione, PrimoNonApprovatoESetIndipendenti) {
  AiState ai{ImpostazioniEsecuzione{}};
  ai.approvati().approva("uno");
  ai.in_revisione().approva("in attesa");
  struct Caso {
    std::vector<std::string_view> testi;
    // Index into testi. A blank text counts as not approved, hence 1 in the first row; an empty
    // list has nothing to refuse.
    std::optional<std::size_t> atteso;
  } casi[] = {
      {{"uno", "  ", "uno"}, 1},
      {{}, std::nullopt},
      {{" uno\n", "uno"}, std::nullopt},
      {{"uno", "in attesa"}, 1},
  };
  for (const Caso& caso : casi) EXPECT_EQ(ai.approvati().primo_non_approvato(caso.testi), caso.atteso);
  EXPECT_TRUE(ai.in_revisione().e_approvato("in attesa"));
}

}  // namespace
}  // namespace mirvessa::desktop
