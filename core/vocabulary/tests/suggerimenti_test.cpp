#include "vocabulary/suggerimenti.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "voce_prova.h"

namespace mirvessa::vocabulary {
namespace {

using prova::voce;

TEST(Suggerimenti, Candidati) {
  struct Caso {
    std::string testo;
    std::vector<Candidato> attesi;
  };
  const Caso casi[] = {
      // Stop words and words without a capital initial stay out.
      {"Il Signor Paolo Neri abita a Torino.", {{"Neri", 1}, {"Paolo", 1}, {"Paolo Neri", 1}, {"Torino", 1}}},
      // The display text is the first spelling met.
      {"PAOLO NERI ha scritto a Paolo Neri", {{"NERI", 2}, {"PAOLO", 2}, {"PAOLO NERI", 2}}},
      // Only plain spaces join words; they stay in the display text.
      {"Paolo\nNeri", {{"Neri", 1}, {"Paolo", 1}}},
      {"Paolo, Neri", {{"Neri", 1}, {"Paolo", 1}}},
      {"Paolo  Neri", {{"Neri", 1}, {"Paolo", 1}, {"Paolo  Neri", 1}}},
      {"Paolo\u00A0Neri", {{"Neri", 1}, {"Paolo", 1}}},
      // Sequences of at most four words.
      {"Anna Maria Luisa Rosa Neri",
       {{"Anna", 1},
        {"Anna Maria", 1},
        {"Anna Maria Luisa", 1},
        {"Anna Maria Luisa Rosa", 1},
        {"Luisa", 1},
        {"Luisa Rosa", 1},
        {"Luisa Rosa Neri", 1},
        {"Maria", 1},
        {"Maria Luisa", 1},
        {"Maria Luisa Rosa", 1},
        {"Maria Luisa Rosa Neri", 1},
        {"Neri", 1},
        {"Rosa", 1},
        {"Rosa Neri", 1}}},
      // "'" and "-" belong to a word; other apostrophes separate.
      {"Dell'Orto", {{"Dell'Orto", 1}}},
      {"Dell’Orto", {{"Dell", 1}, {"Orto", 1}}},
      {"Verdi-Bianchi", {{"Verdi-Bianchi", 1}}},
      {"Eva USA Al 2024 -Neri 'Rosa", {{"Eva", 1}, {"Eva USA", 1}, {"USA", 1}}},
      {"Spett. Ditta Bianchi", {{"Bianchi", 1}, {"Ditta", 1}, {"Ditta Bianchi", 1}}},
      {"Più Però", {{"Però", 1}}},
      {"Élodie", {{"Élodie", 1}}},
      {"tutto minuscolo, 2024.", {}},
      {"", {}},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(estrai_candidati(Vocabolario{}, caso.testo, 100), caso.attesi) << caso.testo;
  }
}

TEST(Suggerimenti, VocabolarioEMassimo) {
  Vocabolario vocabolario;
  vocabolario.voci = {voce("a", "Paolo Neri")};
  EXPECT_EQ(estrai_candidati(vocabolario, "Il Signor Paolo Neri abita a Torino.", 10),
            (std::vector<Candidato>{{"Torino", 1}}));
  // Inactive entries and aliases count as known forms too.
  vocabolario.voci = {voce("a", "x", EntityCategory::Nome, {"Città di Torino"}, /*attivo=*/false)};
  EXPECT_EQ(estrai_candidati(vocabolario, "Torino e Paolo", 10), (std::vector<Candidato>{{"Paolo", 1}}));

  const std::string testo = "Rosa Neri, Rosa. Ugo";
  EXPECT_EQ(estrai_candidati(Vocabolario{}, testo, 0), std::vector<Candidato>{});
  EXPECT_EQ(estrai_candidati(Vocabolario{}, testo, 2), (std::vector<Candidato>{{"Rosa", 2}, {"Neri", 1}}));
  EXPECT_EQ(estrai_candidati(Vocabolario{}, testo, 1000).size(), 4u);
  EXPECT_EQ(json::testo_json(Candidato{"Rosa Neri", 3}), R"({"termine":"Rosa Neri","occorrenze":3})");
}

}  // namespace
}  // namespace mirvessa::vocabulary
