// The identity-document and birth-data recognisers walk the text sixteen bytes at a time to find
// where their patterns may begin, and byte by byte over the rest. A finding must not depend on
// where it falls against those blocks: each text below, moved on by any number of bytes, gives
// the same findings moved on by as many.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "rules/documento_identita.h"
#include "rules/nascita.h"

namespace mirvessa::detection::rules {
namespace {

using Riconoscitore = RisultatoRegola (*)(std::string_view);
using Posto = std::tuple<std::size_t, std::size_t, EntityCategory>;

std::vector<Posto> posti(const RisultatoRegola& trovate, std::size_t spostamento) {
  std::vector<Posto> risultato;
  for (const DetectedEntity& e : *trovate) {
    risultato.emplace_back(e.start - spostamento, e.end - spostamento, e.category);
  }
  return risultato;
}

TEST(PostiABlocchi, LeTrovateNonDipendonoDalPosto) {
  struct Caso {
    Riconoscitore trova;
    std::string testo;
  };
  const Caso casi[] = {
      {documento_identita::find_documento_identita, "Passaporto YA1234567"},
      {documento_identita::find_documento_identita, "Carta d'identit\u00e0 n. AX 1234567 e patente"},
      {documento_identita::find_documento_identita, "passaporto \u017FA1234567"},
      {documento_identita::find_documento_identita, "passaporto \u212AA1234567"},
      {documento_identita::find_documento_identita, "documento ab-12345678"},
      {documento_identita::find_documento_identita, "NI number: AB 12 34 56 C"},
      {documento_identita::find_documento_identita, "SSN 123-45-6789 e ss no 001-01-0001"},
      {documento_identita::find_documento_identita, "SSN 12\u0663-45-6789"},
      {documento_identita::find_documento_identita, "MORGA657054SM9IJ e 99999999999999ZZ"},
      {documento_identita::find_documento_identita, "Passport: K12345678 Permesso di soggiorno K1234567"},
      {documento_identita::find_documento_identita, "P<ITAVERDI<<ANNA<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\nfine"},
      {nascita::find_dati_nascita, "nato il 12/03/1970"},
      {nascita::find_dati_nascita, "NATO IL 12/03/1970 a Roma"},
      {nascita::find_dati_nascita, "Data di nascita: 01/02/1970"},
      {nascita::find_dati_nascita, "xnato il 3/4/1970 e N. il 4.5.1966"},
      {nascita::find_dati_nascita, "Na\u017Fcita 12 marzo 1970"},
      {nascita::find_dati_nascita, "DOB: 3rd May 1980, quando sei nato? 1/2/1970"},
      {nascita::find_dati_nascita, "Luogo di nascita: Torino, nato a Roma"},
      {nascita::find_dati_nascita, "n. a Milano il 3 e xnata in Francia"},
  };
  for (const Caso& caso : casi) {
    // A line break first, so that a line-start pattern still finds its line.
    const std::string riga = "\n" + caso.testo;
    const RisultatoRegola attese = caso.trova(riga);
    ASSERT_TRUE(attese.has_value()) << caso.testo;
    ASSERT_FALSE(attese->empty()) << caso.testo;
    for (std::size_t spostamento = 1; spostamento <= 40; ++spostamento) {
      const std::string spostato = std::string(spostamento, ' ') + riga;
      const RisultatoRegola trovate = caso.trova(spostato);
      ASSERT_TRUE(trovate.has_value()) << caso.testo;
      EXPECT_EQ(posti(trovate, spostamento), posti(attese, 0))
          << caso.testo << " spostato di " << spostamento;
    }
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules
