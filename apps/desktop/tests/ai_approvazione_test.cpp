#include "desktop/ai_approvazione.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace mirvessa::desktop {
namespace {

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
