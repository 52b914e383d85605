#include "detection/rules/codice_fiscale.h"

#include <gtest/gtest.h>

namespace mirvessa::detection::rules::codice_fiscale {
namespace {

TEST(CodiceFiscale, ComeValidato) {
  struct Caso {
    std::string_view candidato;
    int atteso;
  };
  const Caso casi[] = {
      {"RSSMRA85T10A562S", 0},
      {"RSSMRA85T10H501O", 0},
      {"RSSMRA85T10A56NH", 0},  // omocode: check letter computed on the letters
      {"RSSMRA85T10A56NS", 1},  // right only once N is read as 2
      {"RSSMRA85T1OA562S", 2},  // O for 0
      {"RSSMRA85T1OAS6ZS", 2},  // three confusions
      {"RSSMRA85T1OAS6ZX", 3},
      {"RSSMRA85T10A562X", 3},
      {"RSSMRA85T10A562", 3},
      {"RSSMRA85T10A562SS", 3},
      {"RSSMRA85F10A562S", 3},  // F is no month letter
      {"", 3},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(come_validato(caso.candidato), caso.atteso) << caso.candidato;
  }
}

TEST(CodiceFiscale, CarattereDiControlloETabelle) {
  EXPECT_TRUE(validate_cf_checksum("RSSMRA85T10H501O"));
  EXPECT_FALSE(validate_cf_checksum("RSSMRA85T10H501A"));
  EXPECT_FALSE(validate_cf_checksum("rssmra85t10h501o"));  // lower case is not read
  EXPECT_FALSE(validate_cf_checksum("RSSMRA85T10H501"));

  EXPECT_EQ(cifra_da_omocodia(U'L'), '0');
  EXPECT_EQ(cifra_da_omocodia(U'V'), '9');
  EXPECT_EQ(cifra_da_omocodia(U'O'), std::nullopt);
  EXPECT_EQ(cifra_da_omocodia(U'l'), std::nullopt);
  EXPECT_EQ(cifra_da_confusione(U'O'), '0');
  EXPECT_EQ(cifra_da_confusione(U'B'), '8');
  EXPECT_EQ(cifra_da_confusione(U'A'), std::nullopt);
  EXPECT_EQ(in_cifre_da_omocodia("RSSMRA85T10A56NH"), "RSSMRA85T10A562H");
  EXPECT_EQ(in_cifre_da_omocodia("LMNPQRSTUVLMNPQR"), "LMNPQR67U90M234R");
}

struct Trovato {
  std::size_t start;
  std::size_t end;
  bool validato;
};

TEST(CodiceFiscale, RicercaNelTesto) {
  struct Caso {
    std::string_view testo;
    std::vector<Trovato> attesi;
  };
  const Caso casi[] = {
      {"CF: RSSMRA85T10A562S", {{4, 20, true}}},
      {"rssmra85t10a562s", {{0, 16, true}}},
      {"CF: RSS MRA 85T10 A562S", {{4, 23, true}}},
      {"RSS.MRA.85T10\nA562S fine", {{0, 19, true}}},
      {"RSSMRA85T10A56NH", {{0, 16, true}}},
      {"RSS MRA 85T10 A56NH", {}},  // separators require plain digits at digit positions
      {"RSSMRA85T1OA562S", {{0, 16, true}}},
      {"RSSMRA85T10A562X", {{0, 16, false}}},
      {"RSSMRA85T10A562SX", {}},
      {"RSSMRA85T10A5X2Q", {}},  // a letter at a digit position and a wrong check letter
      {"RSSMRA85T10A562S e BNCGLI90A41F205X", {{0, 16, true}, {19, 35, false}}},
      {"nessun codice qui", {}},
      {"", {}},
      // separated codes: up to three separators between two characters, no-break spaces too
      {"RSSMRA8 - 5T10H501O", {{0, 19, true}}},
      {"RSSMRA8 -- 5T10H501O", {}},
      {"RSSMRA\u00A085T10\u00A0H501O", {{0, 20, true}}},
      {"RSSMRA85T10H5 0 1O", {{0, 18, true}}},
      {"RSSMRA 85 T 10 H 501 O", {{0, 22, true}}},
      // a date before the code holds digits that start no code
      {"nato 10/12/1985 RSS MRA 85T10 H501O", {{16, 35, true}}},
      {"RSS MRA 85T1O H5O1O", {}},
      {"\u017FSSMRA85T10H501O x", {{0, 17, false}}},
      // the head of a separated code is the six letters before its seventh character, no more
      {"12 RSS MRA 85T10 H501O", {{3, 22, true}}},
      {"ABCDEFGHIJ RSS MRA 85T10 H501O", {{11, 30, true}}},
      {"RSS    MRA 85T10 H501O", {}},
      {"\u017FSS MRA 85T10 H501O", {{0, 20, false}}},
      {"RSSMRA85T10A562X RSS MRA 85T10 H501O", {{0, 16, false}, {17, 36, true}}},
  };
  for (const Caso& caso : casi) {
    const RisultatoRegola esito = find_codice_fiscale(caso.testo);
    ASSERT_TRUE(esito.has_value()) << caso.testo;
    ASSERT_EQ(esito->size(), caso.attesi.size()) << caso.testo;
    for (std::size_t i = 0; i < caso.attesi.size(); ++i) {
      const DetectedEntity& e = (*esito)[i];
      EXPECT_EQ(e.start, caso.attesi[i].start) << caso.testo;
      EXPECT_EQ(e.end, caso.attesi[i].end) << caso.testo;
      EXPECT_EQ(e.deterministically_validated, caso.attesi[i].validato) << caso.testo;
      EXPECT_EQ(e.original_value, caso.testo.substr(e.start, e.end - e.start));
      EXPECT_EQ(e.category, EntityCategory::CodiceFiscale);
      EXPECT_EQ(e.confidence, ConfidenceLevel::High);
      EXPECT_EQ(e.source, DetectionSource::DeterministicRule);
      EXPECT_EQ(e.review_status, ReviewStatus::Pending);
    }
  }
}

// Codes at every place around the edges of the 64-byte blocks the text is read in, after words
// and numbers that hold no code: each is found where it stands.
TEST(CodiceFiscale, RicercaAiBordiDeiBlocchi) {
  const std::string_view riempitivo = "tel 06 7755 ab 1985 ";
  for (const std::string_view codice :
       {"RSSMRA85T10H501O", "RSS MRA 85T10 H501O", "RSSMRA\u00A085T10H501O", "rss.mra.85t10.h501o"}) {
    for (std::size_t prima = 0; prima <= 140; ++prima) {
      std::string testo;
      while (testo.size() < prima) testo += riempitivo;
      testo.resize(prima);
      if (prima > 0) testo.back() = ' ';
      testo += std::string(codice) + " 12 fine";
      const RisultatoRegola esito = find_codice_fiscale(testo);
      ASSERT_TRUE(esito.has_value()) << testo;
      ASSERT_EQ(esito->size(), 1U) << testo;
      EXPECT_EQ((*esito)[0].start, prima) << testo;
      EXPECT_EQ((*esito)[0].end, prima + codice.size()) << testo;
      EXPECT_TRUE((*esito)[0].deterministically_validated) << testo;
    }
  }
}

TEST(CodiceFiscale, IdESegnapostoPerChiamata) {
  const RisultatoRegola esito = find_codice_fiscale("A: RSSMRA85T10A562S, B: RSSMRA85T10H501O.");
  ASSERT_TRUE(esito.has_value());
  ASSERT_EQ(esito->size(), 2u);
  EXPECT_EQ((*esito)[0].id, "cf_0");
  EXPECT_EQ((*esito)[0].placeholder, "[CODICE_FISCALE_1]");
  EXPECT_EQ((*esito)[1].id, "cf_1");
  EXPECT_EQ((*esito)[1].placeholder, "[CODICE_FISCALE_2]");
}

}  // namespace
}  // namespace mirvessa::detection::rules::codice_fiscale
