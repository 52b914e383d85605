#include "vocabulary/normalizza.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tabelle.h"

namespace mirvessa::vocabulary {
namespace {

TEST(Normalizza, ConMappa) {
  struct Caso {
    std::string testo;
    std::string atteso;
    std::vector<std::size_t> mappa;
  };
  const Caso casi[] = {
      {"Ä b", "a b", {0, 2, 3}},
      // U+0130 lower-cases to two characters, all three bytes at its offset.
      {"İ", "i\xCC\x87", {0, 0, 0}},
      // A run of white space of any kind is one space at the run's first character; not trimmed.
      {"\t\u00A0x \u2003\ny ", " x y ", {0, 3, 4, 9, 10}},
      {"L’A", "l'a", {0, 1, 4}},
      {"", "", {}},
  };
  for (const Caso& caso : casi) {
    const TestoNormalizzato normalizzato = normalizza_con_mappa(caso.testo);
    EXPECT_EQ(normalizzato.testo, caso.atteso) << caso.testo;
    EXPECT_EQ(normalizzato.mappa, caso.mappa) << caso.testo;
  }
}

TEST(Normalizza, Forme) {
  struct Caso {
    std::string testo;
    std::string atteso;
  };
  const Caso casi[] = {
      {"  Perché\t\n  NO ", "perche no"},
      {"L’Aquila", "l'aquila"},
      {"l'aquila", "l'aquila"},
      {"Dell\u02BCOrto", "dell'orto"},
      {"Verdi–Bianchi", "verdi-bianchi"},
      {"Verdi—Bianchi \u2212 1", "verdi-bianchi - 1"},
      {"verdi-bianchi", "verdi-bianchi"},
      // Letters outside the fold table keep their marks.
      {"São", "são"},
      {"ØRESUND", "øresund"},
      {"Straße", "straße"},
      {"ÃÅÕÝŸÆ", "ãåõýÿæ"},
      {"ÀÁÂÄÇÈÉÊËÌÍÎÏÑÒÓÔÖÙÚÛÜ", "aaaaceeeeiiiinoooouuuu"},
      {"àáâäçèéêëìíîïñòóôöùúûü", "aaaaceeeeiiiinoooouuuu"},
      // Other dashes and double quotation marks are not unified.
      {"a\u2010b\u2011c\u2012d\u2015e", "a\u2010b\u2011c\u2012d\u2015e"},
      {"“Rossi” \"Rossi\"", "“rossi” \"rossi\""},
      // Final sigma is not applied: each character is mapped alone.
      {"ΟΔΟΣ", "οδοσ"},
      {" \t ", ""},
  };
  for (const Caso& caso : casi) EXPECT_EQ(normalizza(caso.testo), caso.atteso) << caso.testo;
}

TEST(Normalizza, TabellaDelleParoleDiArresto) {
  EXPECT_EQ(std::size(tabelle::PAROLE_DI_ARRESTO), 98u);
}

}  // namespace
}  // namespace mirvessa::vocabulary
