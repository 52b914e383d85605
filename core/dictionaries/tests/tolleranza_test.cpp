/*
 * Checks the tolerant normalisation with its position map, and the prefix that makes a pattern
 * ignore case. The map leads from each byte of the shortened text back to the original, so both
 * are compared in full.
 */
#include "dictionaries/tolleranza.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace mirvessa::dictionaries::tolleranza {
namespace {

// One entry more than the bytes: the last is the end of the text.
std::vector<std::uint64_t> identita(std::string_view testo) {
  std::vector<std::uint64_t> mappa(testo.size() + 1);
  std::iota(mappa.begin(), mappa.end(), 0);
  return mappa;
}

TEST(Tolleranza, NormalizzaEMappa) {
  struct Caso {
    std::string ingresso;
    std::string atteso;
    std::vector<std::uint64_t> mappa;  // empty: the identity
  };
  // In "Tel....0612" the dots become a full stop and a blank: the blank maps to 4, the second dot,
  // and the digits resume at 7. Two dots between letters, single dots, tabs and line breaks stay.
  const Caso casi[] = {
      {"alfa  beta", "alfa beta", {0, 1, 2, 3, 4, 6, 7, 8, 9, 10}},
      {"Nome: ____ Alfa", "Nome: Alfa", {0, 1, 2, 3, 4, 5, 11, 12, 13, 14, 15}},
      {"Rif. .... 12345", "Rif. 12345", {0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 15}},
      {"Tel....0612", "Tel. 0612", {0, 1, 2, 3, 4, 7, 8, 9, 10, 11}},
      // A blank of another script, and a run that ends the text.
      {"a\u3000\u00A0b", "a b", {0, 1, 6, 7}},
      {"Firma: . . .  ", "Firma: . . . ", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14}},
      {"a . b", "a . b", {}},
      {"a..b", "a..b", {}},
      {"1.000.000", "1.000.000", {}},
      {"C.F.", "C.F.", {}},
      {"A\u2022B", "A\u2022B", {}},
      {"alfa\tbeta", "alfa\tbeta", {}},
      {"a \n b", "a \n b", {}},
      {"", "", {}},
  };
  for (const Caso& caso : casi) {
    const TestoNormalizzato normalizzato = normalizza(caso.ingresso);
    EXPECT_EQ(normalizzato.testo, caso.atteso) << caso.ingresso;
    // An empty map can stand for the identity because a real one has at least the end entry.
    EXPECT_EQ(normalizzato.mappa, caso.mappa.empty() ? identita(caso.ingresso) : caso.mappa) << caso.ingresso;
  }
}

TEST(Tolleranza, FormaSenzaDistinzioneDiMaiuscole) {
  struct Caso {
    const char* pattern;
    const char* atteso;
  };
  // Only a leading (?i) prevents the prefix; later flags still override it.
  const Caso casi[] = {
      {"abc", "(?i)abc"},           {"(?i)abc", "(?i)abc"}, {"x(?i-s)y", "x(?i-s)y"},
      {"(?-i)ABC", "(?i)(?-i)ABC"}, {"", "(?i)"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(senza_distinzione_di_maiuscole(caso.pattern), caso.atteso);
}

}  // namespace
}  // namespace mirvessa::dictionaries::tolleranza
