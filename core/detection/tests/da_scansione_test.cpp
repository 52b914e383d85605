#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "detection/da_scansione.h"

namespace mirvessa::detection::da_scansione {
namespace {

TEST(DaScansione, EtichetteCostruiteUnaVolta) {
  const std::vector<std::string>& elenco = etichette();
  ASSERT_EQ(elenco.size(), 86u);
  EXPECT_EQ(elenco.front(), "codice.  fiscale.");
  EXPECT_EQ(elenco.back(), "cf");
  for (const std::string_view attesa :
       {"codice fiscale", "codice fiscale.", "cod. fisc.", "cod.fisc", "c.f.", "c. f.", "cf.", "codicef"}) {
    EXPECT_NE(std::find(elenco.begin(), elenco.end(), attesa), elenco.end()) << attesa;
  }
  for (const std::string_view esclusa : {"cfiscale", "cfisc", "cfiscale."}) {
    EXPECT_EQ(std::find(elenco.begin(), elenco.end(), esclusa), elenco.end()) << esclusa;
  }
  for (std::size_t i = 1; i < elenco.size(); ++i) {
    const bool ordine = elenco[i - 1].size() > elenco[i].size() ||
                        (elenco[i - 1].size() == elenco[i].size() && elenco[i - 1] < elenco[i]);
    EXPECT_TRUE(ordine) << elenco[i - 1] << " / " << elenco[i];
  }
}

TEST(DaScansione, CodiceAnnunciatoConSeparatoriELetturaOcr) {
  const auto trovati = codici_fiscali_annunciati("C.F. RSS MRA 85T1O A562S");
  ASSERT_EQ(trovati.size(), 1u);
  const DetectedEntity& e = trovati[0];
  EXPECT_EQ(e.start, 5u);
  EXPECT_EQ(e.end, 24u);
  EXPECT_EQ(e.original_value, "RSS MRA 85T1O A562S");
  EXPECT_EQ(e.id, "cf_etichetta_0");
  EXPECT_EQ(e.placeholder, "[CODICE_FISCALE_1]");
  EXPECT_EQ(e.category, EntityCategory::CodiceFiscale);
  EXPECT_EQ(e.confidence, ConfidenceLevel::High);
  EXPECT_TRUE(e.deterministically_validated);
}

TEST(DaScansione, QuandoUnEtichettaNonAnnunciaNulla) {
  struct Caso {
    std::string testo;
    std::size_t trovati;
  };
  const Caso casi[] = {
      {"abc.f. RSSMRA85T10A562S", 0},                           // a letter before the label
      {"cfx RSSMRA85T10A562S", 0},                              // a letter after it
      {"C.F. RSSMRA85T10A562SX", 0},                            // seventeen in a row
      {"C.F. RSSMRA85T10A562S.", 1},                            // a full stop ends it
      {"C.F. R S S MRA 85T10 A562S", 0},                        // five inner separators
      {"C.F. RSSMRA85\nT10A562S", 0},                           // a line break inside the code
      {"C.F. RSSMRA85T10A562Z", 0},                             // still invalid
      {"codice fiscale", 0},                                    // a label at the end of the text
      {"C.F. (RSSMRA85T10A562S)", 0},                           // a parenthesis is no gap
      {"C.F.:" + std::string(6, ' ') + "RSSMRA85T10A562S", 0},  // ":" and six spaces: seven
      {"C.F." + std::string(6, ' ') + "RSSMRA85T10A562S", 1},   // six gap characters
      {"CODICE FISCALE:\nRSSMRA85T10A562S", 1},
      {"Cod. Fisc. RSSMRA85T10A562S", 1},
      {"CF RSSMRA85T10A562S", 1},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(codici_fiscali_annunciati(caso.testo).size(), caso.trovati) << caso.testo;
  }
}

TEST(DaScansione, UnitoAlleRegoleSenzaDoppioni) {
  auto separato = scan_da_scansione("C.F. RSS MRA 85T1O A562S");
  ASSERT_TRUE(separato.has_value());
  ASSERT_EQ(separato->size(), 1u);
  EXPECT_EQ((*separato)[0].id, "cf_etichetta_0");
  EXPECT_EQ((*separato)[0].start, 5u);
  EXPECT_EQ((*separato)[0].end, 24u);

  auto intero = scan_da_scansione("Codice fiscale: RSSMRA85T10A562S");
  ASSERT_TRUE(intero.has_value());
  ASSERT_EQ(intero->size(), 1u);
  EXPECT_EQ((*intero)[0].id, "cf_0");
  EXPECT_EQ((*intero)[0].start, 16u);
  EXPECT_EQ((*intero)[0].end, 32u);

  auto senza = scan_da_scansione("Scrivimi a anna@example.it");
  ASSERT_TRUE(senza.has_value());
  ASSERT_EQ(senza->size(), 1u);
  EXPECT_EQ((*senza)[0].category, EntityCategory::Email);
}

TEST(DaScansione, PrimaChiamataDaPiuThread) {
  std::vector<std::size_t> numeri(8);
  std::vector<std::thread> fili;
  for (std::size_t i = 0; i < numeri.size(); ++i) {
    fili.emplace_back(
        [&numeri, i] { numeri[i] = codici_fiscali_annunciati("c.f. RSS MRA 85T1O A562S").size(); });
  }
  for (std::thread& filo : fili) filo.join();
  for (const std::size_t numero : numeri) EXPECT_EQ(numero, 1u);
}

}  // namespace
}  // namespace mirvessa::detection::da_scansione
