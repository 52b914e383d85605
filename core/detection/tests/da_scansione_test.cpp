#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <utility>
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

// Ids follow the label order (longest label first), then the text; a value that a shorter label
// (or the same label again) announces once more is taken once, under the first label's id.
TEST(DaScansione, OrdineDelleEtichetteEDoppioni) {
  struct Caso {
    std::string testo;
    std::vector<std::pair<std::size_t, std::string>> attesi;  // start and value, in id order
  };
  const Caso casi[] = {
      // "codice fiscale" comes before "c.f." in label order, whatever the positions.
      {"C.F. BNCLGU80A01H501A e codice fiscale VRDGLI90B41F205W",
       {{39, "VRDGLI90B41F205W"}, {5, "BNCLGU80A01H501A"}}},
      {"cf BNCLGU80A01H501A; cf VRDGLI90B41F205W", {{3, "BNCLGU80A01H501A"}, {24, "VRDGLI90B41F205W"}}},
      // "cod. fisc." and "cod. fisc" announce the same value.
      {"Cod. Fisc.: BNCLGU80A01H501A", {{12, "BNCLGU80A01H501A"}}},
      // The first "c.f." is glued to the second, which announces the value.
      {"c.f.c.f. BNCLGU80A01H501A", {{9, "BNCLGU80A01H501A"}}},
      {"CODICE FISCALE BNC LGU 80A01 H501A e C.F. VRDGLI90B41F205W",
       {{15, "BNC LGU 80A01 H501A"}, {42, "VRDGLI90B41F205W"}}},
  };
  for (const Caso& caso : casi) {
    const std::vector<DetectedEntity> trovati = codici_fiscali_annunciati(caso.testo);
    ASSERT_EQ(trovati.size(), caso.attesi.size()) << caso.testo;
    for (std::size_t k = 0; k < trovati.size(); ++k) {
      EXPECT_EQ(trovati[k].id, "cf_etichetta_" + std::to_string(k)) << caso.testo;
      EXPECT_EQ(trovati[k].placeholder, "[CODICE_FISCALE_" + std::to_string(k + 1) + "]") << caso.testo;
      EXPECT_EQ(trovati[k].start, caso.attesi[k].first) << caso.testo;
      EXPECT_EQ(trovati[k].original_value, caso.attesi[k].second) << caso.testo;
      EXPECT_EQ(trovati[k].end, caso.attesi[k].first + caso.attesi[k].second.size()) << caso.testo;
    }
  }
}

// 250,000 labelled values: a check of each against all those taken before would take minutes.
TEST(DaScansione, MoltiCodiciAnnunciati) {
  constexpr std::size_t RIGHE = 250'000;
  std::string testo;
  for (std::size_t i = 0; i < RIGHE; ++i)
    testo += i % 2 == 0 ? "C.F. BNCLGU80A01H501A\n" : "cf VRDGLI90B41F205W\n";
  const std::vector<DetectedEntity> trovati = codici_fiscali_annunciati(testo);
  ASSERT_EQ(trovati.size(), RIGHE);
  // "c.f." before "cf": the values of the odd lines come second.
  EXPECT_EQ(trovati[0].start, 5u);
  EXPECT_EQ(trovati[RIGHE / 2].id, "cf_etichetta_" + std::to_string(RIGHE / 2));
  EXPECT_EQ(trovati[RIGHE / 2].original_value, "VRDGLI90B41F205W");
  EXPECT_EQ(trovati.back().end, testo.size() - 1);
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
