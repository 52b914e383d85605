/*
 * Checks `anonymize` on whole texts, with findings that are unordered, adjacent, overlapping,
 * empty or out of range. Each row gives byte offsets, end excluded, and the exact text expected.
 */
#include <gtest/gtest.h>

#include "anonymization/anonymize.h"

namespace mirvessa::anonymization {
namespace {

DetectedEntity entita(EntityCategory categoria, std::size_t start, std::size_t end, bool validato = false) {
  DetectedEntity e;
  e.category = categoria;
  e.start = start;
  e.end = end;
  e.deterministically_validated = validato;
  return e;
}

TEST(Anonymize, Tabella) {
  struct Caso {
    std::string testo;
    std::vector<DetectedEntity> entita;
    std::string atteso;
  };
  // Adjacent findings keep separate labels. In the tax code row the validated finding 4-20 names
  // the label, yet the whole overlapping stretch 0-25 is replaced. "è" takes two bytes, so 1-2
  // starts inside it and the whole letter goes, while the empty 3-3 adds nothing. In "abc", 1-50
  // is cut at the end of the text and 9-12 disappears.
  const Caso casi[] = {
      {"Chiama 3331234567 o scrivi a a@b.it",
       {entita(EntityCategory::Email, 29, 35), entita(EntityCategory::Cellulare, 7, 17)},
       "Chiama [TELEFONO] o scrivi a [EMAIL]"},
      {"Nessun dato.", {}, "Nessun dato."},
      {"3331234567 0612345678",
       {entita(EntityCategory::Cellulare, 0, 10), entita(EntityCategory::Fax, 11, 21)},
       "[TELEFONO] [TELEFONO]"},
      {"Mario Luigi",
       {entita(EntityCategory::Nome, 0, 5), entita(EntityCategory::Nome, 5, 11)},
       "[PERSONA][PERSONA]"},
      {"CF: RSSMRA85T10A562S fine",
       {entita(EntityCategory::Indirizzo, 0, 25), entita(EntityCategory::CodiceFiscale, 4, 20, true)},
       "[CODICE_FISCALE]"},
      {"è qui", {entita(EntityCategory::Nome, 1, 2), entita(EntityCategory::Eta, 3, 3)}, "[PERSONA] qui"},
      {"abc", {entita(EntityCategory::Nome, 1, 50), entita(EntityCategory::Eta, 9, 12)}, "a[PERSONA]"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(anonymize(caso.testo, caso.entita), caso.atteso) << caso.testo;
}

}  // namespace
}  // namespace mirvessa::anonymization
