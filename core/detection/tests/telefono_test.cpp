#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "rules/telefono.h"

namespace mirvessa::detection::rules::telefono {
namespace {

struct Span {
  std::size_t inizio;
  std::size_t fine;
};

TEST(Telefono, ListeDelleEtichette) {
  EXPECT_EQ(etichette_non_telefono().size(), 29u);
  EXPECT_EQ(abbreviazioni_telefono().size(), 9u);
}

TEST(Telefono, RicercaNelTesto) {
  struct Caso {
    std::string testo;
    std::vector<Span> attese;
  };
  const Caso casi[] = {
      // mobile shape, no context needed
      {"Scrivimi: 3331234567", {{10, 20}}},
      // a non-phone label before it needs a phone abbreviation too, or a phone word
      {"Fattura n. 3331234567", {}},
      {"Fattura, uff. 3331234567", {{14, 24}}},
      {"Telefono, fattura n. 3331234567", {{21, 31}}},
      // glued to a letter: only with a phone abbreviation
      {"ABC3331234567", {}},
      {"m. X3331234567", {{4, 14}}},
      // landlines need a phone word or abbreviation, unless 07 in groups
      {"Tel. 06 1234567", {{5, 15}}},
      {"06 1234567", {}},
      {"0771 1234567", {{0, 12}}},
      {"07711234567", {}},
      // the Italian prefix is not part of the national number
      {"+39 333 1234567", {{0, 15}}},
      {"Fattura n. +39 333 1234567", {{11, 26}}},
      {"0039 333 1234567", {{0, 16}}},
      {"393331234567", {{0, 12}}},
      {"39123456", {}},
      // too few or too many digits for the Italian pass
      {"Tel. 12 34", {}},
      {"Tel. 0612 3456 7890 1234", {}},
      // international numbers
      {"+44 20 7946 0958", {{0, 16}}},
      {"+4420794609", {{0, 11}}},
      {"00 44 20 7946 0958", {}},
      {"+44.20.7946.0958", {}},
      // dictated digit by digit
      {"chiama il 3 3 3 1 2 3 4 5 6 7", {{10, 29}}},
      {"codice 3 3 3 1 2 3 4 5 6 7", {}},
      // North-American
      {"(212) 555-1234", {{0, 14}}},
      {"ufficio di New York: (212) 555 1234.", {{21, 35}}},
      // several passes over one text: each pass in text order, after the ones before it, and a
      // number an earlier pass took is not taken again
      {"tel +44 20 7946 0958, 333 1234567, (212) 555-1234, chiama il 3 3 3 1 2 3 4 5 6 7 e +39 333 7654321",
       {{22, 33}, {83, 98}, {4, 20}, {61, 80}, {35, 49}}},
      {"+39 333 1234567 +44 20 7946 0958 +39 06 1234567 (212) 555-1234 +1 212 555 1234",
       {{0, 15}, {33, 47}, {16, 32}, {63, 78}, {48, 62}}},
  };
  for (const Caso& caso : casi) {
    const auto trovate = find_telefono_italiano(caso.testo);
    ASSERT_TRUE(trovate.has_value()) << caso.testo;
    ASSERT_EQ(trovate->size(), caso.attese.size()) << caso.testo;
    for (std::size_t i = 0; i < caso.attese.size(); ++i) {
      const DetectedEntity& e = (*trovate)[i];
      EXPECT_EQ(e.start, caso.attese[i].inizio) << caso.testo;
      EXPECT_EQ(e.end, caso.attese[i].fine) << caso.testo;
      EXPECT_EQ(e.original_value, caso.testo.substr(e.start, e.end - e.start));
      EXPECT_EQ(e.category, EntityCategory::Telefono);
      EXPECT_EQ(e.confidence, ConfidenceLevel::High);
      EXPECT_FALSE(e.deterministically_validated);
      EXPECT_EQ(e.source, DetectionSource::DeterministicRule);
      EXPECT_EQ(e.review_status, ReviewStatus::Pending);
    }
  }
}

TEST(Telefono, NumerazioneAttraversoLePassate) {
  const auto trovate = find_telefono_italiano("Cell (212) 555-1234, +44 20 7946 0958 o 3331234567");
  ASSERT_TRUE(trovate.has_value());
  ASSERT_EQ(trovate->size(), 3u);
  // first pass, second pass, fourth pass
  EXPECT_EQ((*trovate)[0].start, 40u);
  EXPECT_EQ((*trovate)[1].start, 21u);
  EXPECT_EQ((*trovate)[2].start, 5u);
  for (std::size_t i = 0; i < trovate->size(); ++i) {
    EXPECT_EQ((*trovate)[i].id, "tel_" + std::to_string(i));
    EXPECT_EQ((*trovate)[i].placeholder, "[TELEFONO_" + std::to_string(i + 1) + "]");
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules::telefono
