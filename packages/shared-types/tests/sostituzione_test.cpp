/*
 * Checks how prepara_sostituzioni turns detected entities into ordered spans that do not overlap.
 * Helpers build entities from byte offsets and reduce results to start and end pairs, so a table
 * can compare positions alone. The later tests look at which id, category and text survive when
 * spans merge or coincide.
 */
#include <gtest/gtest.h>

#include "shared_types/sostituzione.h"

namespace mirvessa::sostituzione {
namespace {

DetectedEntity entita(std::string id, std::size_t start, std::size_t end, bool validato = false,
                      EntityCategory categoria = EntityCategory::Nome) {
  DetectedEntity e;
  e.id = std::move(id);
  e.category = categoria;
  e.start = start;
  e.end = end;
  e.deterministically_validated = validato;
  // No tested text contains "?", so a real original_value in a result was cut from the text.
  e.original_value = "?";
  return e;
}

struct Span {
  std::size_t start;
  std::size_t end;
  bool operator==(const Span&) const = default;
};

std::vector<Span> spans(const std::vector<DetectedEntity>& lista) {
  std::vector<Span> risultato;
  for (const auto& e : lista) risultato.push_back({e.start, e.end});
  return risultato;
}

TEST(PreparaSostituzioni, AllineamentoFiltroEFusione) {
  struct Caso {
    std::string testo;
    std::vector<DetectedEntity> entita;
    std::vector<Span> attese;
  };
  const std::string dieci = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Offsets are bytes: é fills 4 and 5, so an end of 5 widens to 6 and a start of 5 moves back to
  // 4. An end of 100 is cut to 6; empty spans and those starting at or past the end vanish.
  // Overlaps chain, but spans that only touch stay apart.
  const Caso casi[] = {
      {"abcdé", {entita("a", 0, 5)}, {{0, 6}}},
      {"abcdé", {entita("a", 5, 6)}, {{4, 6}}},
      {"abcdé", {entita("a", 3, 3), entita("b", 6, 9), entita("c", 7, 8)}, {}},
      {"abcdé", {entita("a", 2, 100)}, {{2, 6}}},
      {dieci, {entita("a", 0, 5), entita("b", 3, 8), entita("c", 7, 12)}, {{0, 12}}},
      {dieci, {entita("a", 0, 5), entita("b", 5, 9)}, {{0, 5}, {5, 9}}},
      {dieci, {entita("b", 20, 25), entita("a", 0, 10), entita("c", 5, 12)}, {{0, 12}, {20, 25}}},
      {"", {entita("a", 0, 1)}, {}},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(spans(prepara_sostituzioni(caso.testo, caso.entita)), caso.attese) << caso.testo;
  }
}

TEST(PreparaSostituzioni, IlValidatoDecideCategoriaMaNonResta) {
  const std::string testo = "0123456789abcdefghijklmnopqrstuvwxyz";
  const std::vector<DetectedEntity> input = {entita("cf", 10, 20, true, EntityCategory::CodiceFiscale),
                                             entita("lungo", 5, 30, false, EntityCategory::Indirizzo)};
  const auto risultato = prepara_sostituzioni(testo, input);
  ASSERT_EQ(risultato.size(), 1u);
  EXPECT_EQ(risultato[0].id, "cf");
  EXPECT_EQ(risultato[0].category, EntityCategory::CodiceFiscale);
  // The merged span also covers 5-10 and 20-30, which nothing validated, so the flag is dropped.
  EXPECT_FALSE(risultato[0].deterministically_validated);
  EXPECT_EQ(risultato[0].start, 5u);
  EXPECT_EQ(risultato[0].end, 30u);
  EXPECT_EQ(risultato[0].original_value, testo.substr(5, 25));
}

TEST(PreparaSostituzioni, StessoSpanVinceIlPrimoOIlValidato) {
  const std::string testo = "Mario Rossi";
  auto primo = entita("primo", 0, 5, false, EntityCategory::Nome);
  auto secondo = entita("secondo", 0, 5, false, EntityCategory::Cognome);
  EXPECT_EQ(prepara_sostituzioni(testo, std::vector{primo, secondo})[0].id, "primo");
  // Between equal spans list order decides only until one is validated.
  secondo.deterministically_validated = true;
  const auto risultato = prepara_sostituzioni(testo, std::vector{primo, secondo});
  EXPECT_EQ(risultato[0].category, EntityCategory::Cognome);
  EXPECT_EQ(risultato[0].original_value, "Mario");
}

}  // namespace
}  // namespace mirvessa::sostituzione
