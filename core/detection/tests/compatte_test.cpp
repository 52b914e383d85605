#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "detection/detection.h"
#include "detection/rules/compatte.h"

namespace mirvessa::detection {
namespace {

// A compact finding read back whole: the id, the placeholder (with the category's label or the
// list's own) and the value over the span, also for counters past 32 bits.
TEST(Compatte, LettaIntera) {
  constexpr std::string_view TESTO = "tel 3331234567 e pec uff@pec.it";
  struct Caso {
    std::size_t inizio;
    std::size_t fine;
    std::string_view prefisso;
    std::size_t numero;
    EntityCategory categoria;
    bool validata;
    std::string_view etichetta;
    std::string id;
    std::string segnaposto;
  };
  const Caso casi[] = {
      {4, 14, "tel", 0, EntityCategory::Telefono, false, "", "tel_0", "[TELEFONO_1]"},
      {21, 31, "pec", 9, EntityCategory::Pec, true, "PEC", "pec_9", "[PEC_10]"},
      {4, 14, "tel", UINT32_MAX, EntityCategory::Telefono, false, "", "tel_4294967295",
       "[TELEFONO_4294967296]"},
      {4, 14, "tel", 5'000'000'000, EntityCategory::Telefono, false, "", "tel_5000000000",
       "[TELEFONO_5000000001]"},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.id);
    rules::Compatte compatte;
    compatte.aggiungi(caso.inizio, caso.fine, caso.prefisso, caso.numero, caso.categoria,
                      ConfidenceLevel::High, caso.validata, caso.etichetta);
    DetectedEntity attesa;
    attesa.id = caso.id;
    attesa.category = caso.categoria;
    attesa.original_value = std::string(TESTO.substr(caso.inizio, caso.fine - caso.inizio));
    attesa.start = caso.inizio;
    attesa.end = caso.fine;
    attesa.confidence = ConfidenceLevel::High;
    attesa.deterministically_validated = caso.validata;
    attesa.placeholder = caso.segnaposto;
    EXPECT_EQ(compatte.intera(TESTO, compatte.elenco().front()), attesa);
    EXPECT_EQ(std::move(compatte).intere(TESTO), std::vector<DetectedEntity>{attesa});
  }
}

// The findings held compact are those of the whole-finding scan, in the same order, on texts that
// stay compact and on texts that go through folding, stitching across a line break or structures.
TEST(Compatte, ScansioneCompattaComeIntera) {
  const std::string_view testi[] = {
      "",
      "Mario Rossi, CF RSSMRA85T10H501O, tel. 333 1234567, mario.rossi@example.it",
      "IBAN IT60X054281110100000\n0123456 per il bonifico",
      "codice fiscale RSSMRA85T10\u200BH501O",
      "Nome: Mario\nCognome: Rossi\nTelefono: 3331234567\n",
      "<table><tr><th>Cognome</th></tr><tr><td>Rossi</td></tr></table>",
  };
  for (const std::string_view testo : testi) {
    SCOPED_TRACE(testo);
    const auto intere = scan_deterministic(testo);
    const auto compatte = scan_deterministic_compatte(testo);
    ASSERT_TRUE(intere.has_value());
    ASSERT_TRUE(compatte.has_value());
    std::vector<DetectedEntity> lette;
    for (std::size_t i = 0; i < compatte->size(); ++i) lette.push_back((*compatte)[i]);
    EXPECT_EQ(lette, *intere);
  }
}

}  // namespace
}  // namespace mirvessa::detection
