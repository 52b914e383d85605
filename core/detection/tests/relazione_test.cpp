#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/relazione.h"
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

}  // namespace
}  // namespace mirvessa::detection::rules::relazione
