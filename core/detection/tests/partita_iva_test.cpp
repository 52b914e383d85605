/*
 * Tests the detection of the eleven-character Italian VAT number at three levels: the check digit
 * alone, the same check after letters are read as digits, and the search in running text. The
 * search reports a run of the right shape even when its check fails, and the outcome shows only in
 * deterministically_validated. Offsets are half-open byte positions into the text, and ids and
 * placeholders are numbered by order of appearance.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "rules/partita_iva.h"
#include "verifica_trovate.h"

namespace mirvessa::detection::rules::partita_iva {
namespace {

TEST(PartitaIva, ValidazioneDellaCifraDiControllo) {
  struct Caso {
    std::string_view candidato;
    bool valida;
  };
  // In 01234567897 the odd places add up to 20 and the doubled even places, less 9 when above 9,
  // to 23; 43 needs 7 to reach the next ten, so the last digit must be 7. A wrong length, a letter
  // or a trailing space is refused outright.
  const Caso casi[] = {
      {"01234567897", true},   {"12345678903", true},  {"00000000000", true},
      {"12345678901", false},  {"01234567890", false}, {"0123456789", false},
      {"012345678970", false}, {"0123456789O", false}, {"0123456789 ", false},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(validate_pi_checksum(caso.candidato), caso.valida) << caso.candidato;
  }
}

TEST(PartitaIva, LetturaOcrDelleCifre) {
  struct Caso {
    std::string_view candidato;
    bool valida;
  };
  const Caso casi[] = {
      {"O1234567897", true},   // O for 0
      {"0I234567897", true},   // I for 1
      {"OOOOOOOOOOO", true},   // eleven zeros
      {"01234567897", false},  // nothing to read: its own check already decided
      {"O1234567890", false},  // read, but the check digit is still wrong
      {"o1234567897", false},  // lower case is not a misread digit
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(piva_valida_anche_se_letta_male(caso.candidato), caso.valida) << caso.candidato;
  }
}

TEST(PartitaIva, RicercaNelTesto) {
  struct Caso {
    std::string testo;
    std::size_t inizio;
    std::size_t fine;
    // Tells a passed check from a failed one; both rows must still yield one entity.
    bool validata;
  };
  const Caso casi[] = {
      {"P.IVA 01234567897", 6, 17, true},
      {"12345678901", 0, 11, false},
      {"OOOOOOOOOOO", 0, 11, true},
      {"P. IVA O1234567897.", 7, 18, true},
  };
  for (const Caso& caso : casi) {
    const auto trovate = find_partita_iva(caso.testo);
    ASSERT_TRUE(trovate.has_value()) << caso.testo;
    // Stops the test here on a wrong count, since front() on an empty vector is undefined.
    ASSERT_EQ(trovate->size(), 1u) << caso.testo;
    const DetectedEntity& e = trovate->front();
    EXPECT_EQ(e.start, caso.inizio) << caso.testo;
    EXPECT_EQ(e.end, caso.fine) << caso.testo;
    EXPECT_EQ(e.deterministically_validated, caso.validata) << caso.testo;
    // The value is the text as written, so a misread "O" stays an "O" even when the number
    // validates.
    EXPECT_EQ(e.original_value, caso.testo.substr(caso.inizio, caso.fine - caso.inizio));
    EXPECT_EQ(e.category, EntityCategory::PartitaIva);
    EXPECT_EQ(e.confidence, ConfidenceLevel::High);
    EXPECT_EQ(e.source, DetectionSource::DeterministicRule);
    EXPECT_EQ(e.review_status, ReviewStatus::Pending);
    EXPECT_EQ(e.id, "pi_0");
    EXPECT_EQ(e.placeholder, "[PARTITA_IVA_1]");
  }
}

TEST(PartitaIva, NienteFuoriDalleUndiciCifre) {
  // The first eleven digits of the twelve-digit entry pass the check, yet nothing is found: a
  // longer run is not cut to fit.
  const std::string_view testi[] = {
      "ooooooooooo",   // lower-case letters
      "012345678970",  // twelve digits
      "0123456789",    // ten digits
      "A01234567897",  // glued to a letter
  };
  for (const std::string_view testo : testi) {
    const auto trovate = find_partita_iva(testo);
    ASSERT_TRUE(trovate.has_value());
    EXPECT_TRUE(trovate->empty()) << testo;
  }
}

TEST(PartitaIva, NumerazioneNellaChiamata) {
  const auto trovate = find_partita_iva("01234567897 e 12345678901");
  ASSERT_TRUE(trovate.has_value());
  ASSERT_EQ(trovate->size(), 2u);
  EXPECT_EQ((*trovate)[0].id, "pi_0");
  EXPECT_EQ((*trovate)[1].id, "pi_1");
  // Ids count from 0 and placeholders from 1; the second number takes its turn although its check
  // digit should be 3.
  EXPECT_EQ((*trovate)[1].placeholder, "[PARTITA_IVA_2]");
  EXPECT_EQ((*trovate)[1].start, 14u);
}

TEST(PartitaIva, IncollataAlPrefissoIT) {
  struct Caso {
    std::string testo;
    std::vector<prova::Attesa> attese;
  };
  // The span leaves out the prefix: in the first row "IT" fills bytes 6 and 7, and the digits run
  // from 8 to 19.
  const Caso casi[] = {
      {"P.IVA IT00743110157, sede in Milano", {{8, 19, true}}},
      {"IT00743110158", {{2, 13, false}}},  // check digit wrong: reported, not validated
      {"ITA00743110157", {}},
      {"IT00743110157X", {}},
      {"xIT00743110157", {}},             // "IT" must start a word
      {"it00743110157", {}},              // case-sensitive
      {"IT123456789", {{0, 11, false}}},  // nine digits: only the plain run, as before
      {"IT\u0663\u0663\u0663\u0663\u0663\u0663\u0663\u0663\u0663\u0663\u0663", {}},  // ASCII digits only
      // Numbered in text order together with the plain runs.
      {"01234567897, IT00743110157 e 12345678903", {{0, 11, true}, {15, 26, true}, {29, 40, true}}},
  };
  for (const Caso& caso : casi) {
    prova::verifica_trovate(caso.testo, find_partita_iva(caso.testo), caso.attese, "pi",
                            EntityCategory::PartitaIva);
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules::partita_iva
