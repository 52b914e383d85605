/*
 * Checks the recognisers of plain and certified e-mail addresses against tables of short texts
 * with the exact byte spans expected. Each table row goes through one search, and a shared helper
 * compares the findings with the row in order, field by field. The two searches split the
 * addresses between them: a certified one is left out of the e-mail findings and reported by the
 * PEC search. One test opens a scan scope around both, because there the second search depends on
 * what the first one stored.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "prefiltro/prefiltro.h"
#include "rules/email.h"

namespace mirvessa::detection::rules::email {
namespace {

// Offsets count bytes from the start of the text and fine is one past the last byte. In "é mario
// at example dot com" the address starts at 3, since "é" takes two bytes in UTF-8 and the blank
// one more.
struct Attesa {
  std::size_t inizio;
  std::size_t fine;
  bool in_chiaro;  // plain form: validated and High; obfuscated: Medium, not validated
};

void verifica(std::string_view testo, const std::vector<DetectedEntity>& trovate,
              const std::vector<Attesa>& attese, std::string_view prefisso, std::string_view etichetta,
              EntityCategory categoria) {
  // Fatal, because the loop below indexes trovate by the positions of attese and would read past
  // its end if findings were fewer. It leaves only this helper: the caller goes on with its next
  // case.
  ASSERT_EQ(trovate.size(), attese.size()) << testo;
  for (std::size_t i = 0; i < attese.size(); ++i) {
    const DetectedEntity& e = trovate[i];
    EXPECT_EQ(e.start, attese[i].inizio) << testo;
    EXPECT_EQ(e.end, attese[i].fine) << testo;
    EXPECT_EQ(e.original_value, testo.substr(attese[i].inizio, attese[i].fine - attese[i].inizio));
    EXPECT_EQ(e.deterministically_validated, attese[i].in_chiaro) << testo;
    EXPECT_EQ(e.confidence, attese[i].in_chiaro ? ConfidenceLevel::High : ConfidenceLevel::Medium) << testo;
    EXPECT_EQ(e.category, categoria);
    // The id counts from zero and the placeholder from one, both by position among the findings
    // returned: the first e-mail is email_0 and [EMAIL_1]. A dropped match must therefore leave no
    // gap in the numbering.
    EXPECT_EQ(e.id, std::string(prefisso) + "_" + std::to_string(i));
    EXPECT_EQ(e.placeholder, "[" + std::string(etichetta) + "_" + std::to_string(i + 1) + "]");
    EXPECT_EQ(e.source, DetectionSource::DeterministicRule);
    EXPECT_EQ(e.review_status, ReviewStatus::Pending);
  }
}

// The comparison is on the pattern's text, so even an equivalent rewrite of a piece fails here.
// The three branches differ in strictness: a bracketed "at" accepts an ordinary dot after it, a
// bare "at" needs white space around it and a spelled-out or bracketed dot, and a spaced "@" needs
// one of the listed endings.
TEST(Email, ModelloOffuscatoCompostoDaiSuoiPezzi) {
  EXPECT_EQ(
      sorgente_email_offuscata(),
      R"((?i)\b[A-Za-z0-9][A-Za-z0-9._%+\-]{1,63}(?:\s*(?:\[\s*(?:at|chiocciola)\s*\]|\(\s*(?:at|chiocciola)\s*\)|\{\s*(?:at|chiocciola)\s*\})\s*[A-Za-z0-9][A-Za-z0-9\-]{0,62}(?:(?:\s*(?:\[\s*(?:dot|punto)\s*\]|\(\s*(?:dot|punto)\s*\)|\{\s*(?:dot|punto)\s*\})\s*|\s+(?:dot|punto)\s+|\.)[A-Za-z0-9][A-Za-z0-9\-]{0,62})+|\s+(?:at|chiocciola)\s+[A-Za-z0-9][A-Za-z0-9\-]{0,62}(?:(?:\s*(?:\[\s*(?:dot|punto)\s*\]|\(\s*(?:dot|punto)\s*\)|\{\s*(?:dot|punto)\s*\})\s*|\s+(?:dot|punto)\s+)[A-Za-z0-9][A-Za-z0-9\-]{0,62})+|(?:[ \t]+@[ \t]*|[ \t]*@[ \t]+)[A-Za-z0-9][A-Za-z0-9\-]{0,62}(?:[ \t]*\.[ \t]*[A-Za-z0-9][A-Za-z0-9\-]{0,62})*[ \t]*\.[ \t]*(?:it|com|net|org|eu|info|biz|io|co|me|de|fr|es|ch|uk|at|be|nl|pt|us|edu|gov))\b)");
}

TEST(Email, IsPec) {
  struct Caso {
    std::string_view indirizzo;
    bool pec;
  };
  // Letter case and blanks around the "@" make no difference, while a text with no "@" has no
  // domain to look at and is refused.
  const Caso casi[] = {
      {"mario.rossi@pec.example.it", true},
      {"mario@PEC.example.it", true},
      {"mario@legalmail-specchio.it", true},  // inside a longer word
      {"pec.mario@example.it", false},        // only the domain counts
      {"mario@example.it", false},
      {"senza-chiocciola.pec.it", false},
      {"mario @ pec.it", true},
      {"a@b.it@pec.it", false},  // domain ends at the next "@"
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(is_pec(caso.indirizzo), caso.pec) << caso.indirizzo;
  }
}

TEST(Email, IndirizziNelTesto) {
  struct Caso {
    std::string testo;
    std::vector<Attesa> attese;
  };
  // The limit on the local part shows in the rows of repeated letters: 64 match, but with 65 the
  // only start close enough to the "at" lies inside the word, where there is no boundary. After
  // "x." there is one, so that match begins at 2 and ends at 2 + 64 + 19 = 85. The literal with
  // the no-break space is split in two because the "e" of "example" would otherwise be read as
  // another hex digit.
  const Caso casi[] = {
      {"Scrivi a mario.rossi@example.it", {{9, 31, true}}},
      {"mario.rossi @example.it", {{0, 23, true}}},
      {"mario.rossi@\xc2\xa0"
       "example.it",
       {{0, 24, true}}},
      {"mario.rossi@pec.example.it", {}},
      {"Message-ID: <abc@host.it>", {}},
      {"In-Reply-To: <abc@host.it>", {}},
      {"Anna <abc@host.it>", {{6, 17, true}}},
      {"<abc@host.it>", {{1, 12, true}}},
      {"mario.rossi at example dot it", {{0, 29, false}}},
      {"MARIO.ROSSI AT EXAMPLE DOT IT", {{0, 29, false}}},
      {"mario.rossi [chiocciola] example.it", {{0, 35, false}}},
      {"mario.rossi(at)example(punto)com", {{0, 32, false}}},
      {"mario.rossi @ example.it", {{0, 24, true}}},  // plain; the overlapping obfuscated match is dropped
      {"mario.rossi @ example . it", {{0, 26, false}}},
      {"mario.rossi  @ example . xyz", {}},  // only the listed top-level domains
      {"a@b.it poi mario.rossi at example dot it", {{0, 6, true}, {11, 40, false}}},
      {"nessun indirizzo qui", {}},
      // where an obfuscated address may start: its local part runs up to the "at", at most 64
      // characters, from a word boundary; caseless matching also reads the Kelvin sign and the long s
      {std::string(64, 'a') + " at example dot com", {{0, 83, false}}},
      {std::string(65, 'a') + " at example dot com", {}},
      {"x." + std::string(64, 'a') + " at example dot com", {{2, 85, false}}},
      {"a.b-c+d at example dot com", {{0, 26, false}}},
      {"_mario at example dot com", {}},
      {"\u00E9 mario at example dot com", {{3, 27, false}}},
      {"x\u212Aa at example dot com", {{0, 24, false}}},
      {"\u017Fara at example dot com", {{0, 24, false}}},
      {"mario\u2003at\u2003example dot com", {{0, 28, false}}},
      {"mario\n[at]\nexample.com", {{0, 22, false}}},
      {"mario  \t@ example.it", {{0, 20, false}}},
      {"mario at example dot com at x dot it", {{0, 24, false}}},
      {"ab@@cd.it", {}},
      {"a @ b @ c.it", {{4, 12, true}}},
      {"mario@ example.it e luigi @ x.it", {{0, 17, true}, {20, 32, true}}},
  };
  for (const Caso& caso : casi) {
    const auto trovate = find_email(caso.testo);
    // Stops the whole test when the search gives no result, since the next line dereferences it.
    ASSERT_TRUE(trovate.has_value()) << caso.testo;
    verifica(caso.testo, *trovate, caso.attese, "email", "EMAIL", EntityCategory::Email);
  }
}

// Within one scan the PEC step reuses the addresses the e-mail step found; a later scan of other
// bytes at the same address must not see them.
TEST(Email, LaPecDiUnaScansioneNonPassaAllaSuccessiva) {
  std::string testo = "a@pec.it x";
  {
    // The scope ends at the closing brace, before testo is overwritten, so the two scans never
    // overlap.
    const prefiltro::AmbitoIndice ambito(testo);
    // Has to run before find_pec: it is this step that leaves addresses to be reused.
    ASSERT_TRUE(find_email(testo).has_value());
    const auto pec = find_pec(testo);
    ASSERT_TRUE(pec.has_value());
    verifica(testo, *pec, {{0, 8, true}}, "pec", "PEC", EntityCategory::Pec);
  }
  // Both texts are ten bytes long, but the address moves from 0-8 to 2-10, so a leftover from the
  // first scan would show up as a wrong span.
  testo = "x a@pec.it";  // same buffer, same length
  const prefiltro::AmbitoIndice ambito(testo);
  ASSERT_TRUE(find_email(testo).has_value());
  const auto pec = find_pec(testo);
  ASSERT_TRUE(pec.has_value());
  verifica(testo, *pec, {{2, 10, true}}, "pec", "PEC", EntityCategory::Pec);
}

TEST(Email, SoloLaPecPrendeGliIndirizziCertificati) {
  struct Caso {
    std::string testo;
    std::vector<Attesa> attese;
  };
  // These calls run with no scan scope and no earlier find_email, so find_pec has to find the
  // addresses by itself.
  const Caso casi[] = {
      {"mario.rossi@pec.example.it", {{0, 26, true}}},
      {"Message-ID: <abc@pec.host.it>", {{13, 28, true}}},  // the header test is not applied here
      {"mario.rossi@example.it", {}},
      {"mario.rossi at pec dot it", {}},  // obfuscated forms are not certified addresses
      {"a@pec.it e b@legalmail.it e c@PEC.it", {{0, 8, true}, {28, 36, true}}},
  };
  for (const Caso& caso : casi) {
    const auto trovate = find_pec(caso.testo);
    ASSERT_TRUE(trovate.has_value()) << caso.testo;
    verifica(caso.testo, *trovate, caso.attese, "pec", "PEC", EntityCategory::Pec);
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules::email
