/*
 * Checks the rules that tell a likely secret from a common word, a placeholder, an identifier or a
 * path. Most tests walk a table of values with their expected verdicts and stream the value into
 * the assertion, so a failing row can be recognised. Checks that return a Verifica go through one
 * helper that records a missing result as a failure, while plain bool checks are compared
 * directly. The tests share no state and need no order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "rules/segreti_controlli.h"

namespace mirvessa::detection::rules::segreti {
namespace {

// A missing result is recorded here and then read as false, so the other rows still run. In a row
// that expects false, this expectation is what tells an error from a plain no.
bool vero(const Verifica& esito) {
  EXPECT_TRUE(esito.has_value());
  return esito.value_or(false);
}

TEST(SegretiControlli, ParoleMaiPassword) {
  const auto parole = parole_mai_password();
  EXPECT_EQ(parole.size(), 70u);
  EXPECT_EQ(parole.front(), "obbligatoria");
  EXPECT_EQ(parole.back(), "set");
  // The set drops repeats, so equal sizes mean that no word is listed twice.
  EXPECT_EQ(std::set<std::string_view>(parole.begin(), parole.end()).size(), parole.size());
}

TEST(SegretiControlli, Segnaposto) {
  struct Caso {
    std::string_view valore;
    bool segnaposto;
  };
  // Three equal characters are enough for a placeholder and two are not. A "$" at the front
  // counts, but one inside "x$y" does not.
  const Caso casi[] = {
      {"", true},
      {"  ", true},
      {"<password>", true},
      {"${PWD}", true},
      {"%PASS%", true},
      {"[segreto]", true},
      {"{{token}}", true},
      {"********", true},
      {"xxxxxx", true},
      {"...", true},
      {"getPass()", true},
      {"chiama(", true},
      {"your_key", true},
      {"YOUR-TOKEN", true},
      {"Inserisci la password", true},
      {"  $HOME  ", true},           // judged trimmed
      {"\u00e0\u00e0\u00e0", true},  // equal characters, not bytes
      {"xx", false},
      {"ciao", false},
      {"x$y", false},
      {"Segreto123", false},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(e_segnaposto(caso.valore), caso.segnaposto) << caso.valore;
  }
}

TEST(SegretiControlli, ValidaPassword) {
  struct Caso {
    std::string_view valore;
    bool prosa;
    bool accettata;
  };
  // The same word can change verdict with prosa: "segretissimo" passes outside prose and fails in
  // it, where an inner mix of cases, a digit or a symbol is needed. The shortest accepted value
  // has three characters.
  const Caso casi[] = {
      {"ab", false, false},          {"\u00e8\u00e8", false, false},  // two characters in four bytes
      {"abc", false, true},          {"Hidden", false, false},
      {"NULL", false, false},        {"Obbligatoria", true, false},
      {"<tua", false, false},        {"segretissimo", false, true},
      {"segretissimo", true, false}, {"SEGRETISSIMO", true, false},
      {"Segretissimo", true, true},  {"segretissimo1", true, true},
      {"segretissimo!", true, true}, {"\u00c0rbitro", true, true},  // Unicode case counts
      {"citt\u00e0", true, false},                                  // a Unicode letter is no symbol
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(valida_password(caso.valore, caso.prosa), caso.accettata) << caso.valore << " " << caso.prosa;
  }
}

TEST(SegretiControlli, FormeDiIdentificativi) {
  struct Caso {
    std::string_view valore;
    bool uuid;
    bool iban_o_cf;
  };
  // The whole value must have the form: braces, a last group of eleven digits or a trailing blank
  // refuse it. A UUID may use either case, the other two forms need capitals.
  const Caso casi[] = {
      {"123E4567-E89B-12D3-A456-426614174000", true, false},
      {"123e4567-e89b-12d3-a456-426614174000", true, false},
      {"{123e4567-e89b-12d3-a456-426614174000}", false, false},
      {"123e4567-e89b-12d3-a456-42661417400", false, false},
      {"RSSMRA85T10A562X", false, true},  // check character not tested
      {"rssmra85t10a562s", false, false},
      {"IT60X0542811101000000123456", false, true},
      {"it60x0542811101000000123456", false, false},
      {"IT60X0542811101000000123456 ", false, false},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(vero(e_uuid(caso.valore)), caso.uuid) << caso.valore;
    EXPECT_EQ(vero(e_iban_o_cf(caso.valore)), caso.iban_o_cf) << caso.valore;
  }
}

TEST(SegretiControlli, PercorsiEUrl) {
  struct Caso {
    std::string_view valore;
    bool percorso;
  };
  // The case of a file ending does not matter, but a dot alone proves nothing: "abcdef.abcdef" and
  // "x.1" are no paths.
  const Caso casi[] = {
      {"~/x", true},           {"./x", true},       {"/etc", true},         {"www.example.org", true},
      {"nota.txt", true},      {"https://x", true}, {"archivio.TAR", true}, {"abcdef.abcdef", false},
      {"abc123def456", false}, {"x.1", false},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(vero(sembra_percorso_o_url(caso.valore)), caso.percorso) << caso.valore;
  }
}

TEST(SegretiControlli, ClassiDiCaratteri) {
  struct Caso {
    std::string_view valore;
    bool lettera_e_cifra;
    bool cifra;
    bool cifra_o_maiuscola;
  };
  // The three verdicts widen from left to right: "1234" fails the first and passes the others,
  // "abcD" passes the last alone.
  const Caso casi[] = {
      {"abc1", true, true, true},
      {"abcd", false, false, false},
      {"abcD", false, false, true},
      {"1234", false, true, true},
      {"\u00e01", false, true, true},         // only ASCII letters count
      {"\u0661\u0662", false, false, false},  // Arabic-Indic digits are no ASCII digits
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(lettera_e_cifra(caso.valore), caso.lettera_e_cifra) << caso.valore;
    EXPECT_EQ(ha_cifra(caso.valore), caso.cifra) << caso.valore;
    EXPECT_EQ(cifra_o_maiuscola(caso.valore), caso.cifra_o_maiuscola) << caso.valore;
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules::segreti
