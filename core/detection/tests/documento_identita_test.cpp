#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "detection/detection.h"
#include "rules/documento_identita.h"
#include "verifica_trovate.h"

namespace mirvessa::detection::rules::documento_identita {
namespace {

using prova::TrovataAttesa;
constexpr auto CARTA = EntityCategory::CartaIdentita;
constexpr auto PASSAPORTO = EntityCategory::Passaporto;
constexpr auto PATENTE = EntityCategory::Patente;
constexpr auto CF = EntityCategory::CodiceFiscale;

const std::string MRZ = "P<ITAVERDI<<ANNA<<<<<<<<<<<<<<<<<<<<<<<<<<<<<";

TEST(DocumentoIdentita, TabellaDelleEtichette) {
  EXPECT_EQ(etichette_documento().size(), 24u);
}

TEST(DocumentoIdentita, RicercaNelTesto) {
  struct Caso {
    std::string testo;
    std::vector<TrovataAttesa> attese;
  };
  const Caso casi[] = {
      // the document label decides the category
      {"Carta d'identità n. AX1234567", {{21, 30, CARTA}}},
      {"Patente: U1A234567B", {{9, 19, PATENTE}}},
      {"Passaporto YA1234567", {{11, 20, PASSAPORTO}}},
      {"Tessera sanitaria AB123456", {{18, 26, EntityCategory::TesseraSanitaria}}},
      {"documento: passaporto AA1234567", {{22, 31, PASSAPORTO}}},
      {"dici AB12345", {{5, 12, CARTA}}},
      {"Codice AB123456", {}},
      // the label must lie within the last 34 characters of the comparison form before the number
      {"Passaporto" + std::string(23, '.') + " AB123456", {{34, 42, PASSAPORTO}}},
      {"Passaporto" + std::string(24, '.') + " AB123456", {}},
      {"Passaporto" + std::string(23, '.') + " \n\t  AB123456", {{38, 46, PASSAPORTO}}},
      // numbers whose shape needs at most a label of their own
      {"NI number: AB 12 34 56 C", {{11, 24, CF}}},
      {"AB123456C", {}},
      {"SSN 123-45-6789", {{4, 15, CF}}},
      {"SSN 666-12-3456", {}},
      {"MORGA657054SM9IJ", {{0, 16, PATENTE}}},
      {"Passport: K12345678", {{10, 19, PASSAPORTO}}},
      {"Permesso di soggiorno K1234567", {{22, 30, CARTA}}},
      {"Passaporto e permesso di soggiorno K1234567", {{35, 43, PASSAPORTO}}},
      {"Numero K1234567", {}},
      // machine-readable lines
      {MRZ, {{0, 45, CARTA}}},
      {"Dati\n" + MRZ + "\nfine", {{5, 50, CARTA}}},
      {MRZ + "\r\n", {}},
      {"P<ITAVERDI<<Anna<<<<<<<<<<<<<<<<<<<<<<<<<<<<<", {}},
      // ids count across the labelled and the shaped numbers
      {"Passaporto YA1234567\n" + MRZ, {{11, 20, PASSAPORTO}, {21, 66, CARTA}}},
  };
  for (const Caso& caso : casi) {
    prova::verifica_senza_segnaposto(caso.testo, find_documento_identita(caso.testo), caso.attese, "doc_id",
                                     ConfidenceLevel::High);
  }
}

TEST(DocumentoIdentita, NelMotore) {
  // The folded run finds the number behind the soft hyphen at the same characters as written,
  // and the engine drops what the run on the text itself could have seen.
  const auto con_trattino = scan_deterministic("Pas\u00ADsaporto YA1234567");
  ASSERT_TRUE(con_trattino.has_value());
  EXPECT_TRUE(std::none_of(con_trattino->begin(), con_trattino->end(),
                           [](const DetectedEntity& e) { return e.category == PASSAPORTO; }));

  const auto semplice = scan_deterministic("Passaporto YA1234567");
  ASSERT_TRUE(semplice.has_value());
  const auto passaporto = std::find_if(semplice->begin(), semplice->end(),
                                       [](const DetectedEntity& e) { return e.category == PASSAPORTO; });
  ASSERT_NE(passaporto, semplice->end());
  EXPECT_EQ(passaporto->start, 11u);
  EXPECT_EQ(passaporto->end, 20u);
}

}  // namespace
}  // namespace mirvessa::detection::rules::documento_identita
