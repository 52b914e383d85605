#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/cap.h"
#include "verifica_trovate.h"

namespace mirvessa::detection::rules::cap {
namespace {

using prova::Attesa;

TEST(Cap, CodiciNelTesto) {
  struct Caso {
    std::string testo;
    std::vector<Attesa> attese;
  };
  const Caso casi[] = {
      {"Via Roma 1, 20121 Milano", {{12, 17, false}}},
      {"C.A.P. 20121", {{7, 12, false}}},
      // the line has capitals, the next word does not
      {"Via Roma 1 20121 milano", {}},
      // five digits inside a longer run
      {"1234567", {}},
      {"20121", {}},
      // two codes: the counter runs on
      {"CAP 20121 e CAP 00184", {{4, 9, false}, {16, 21, false}}},
      // other decimal digits are more than five bytes
      {"CAP \u0662\u0660\u0661\u0662\u0661", {}},
      // runs next to non-ASCII characters, or holding one, go through the pattern itself
      {"Via Roma 1,\u00A020121 Milano", {{13, 18, false}}},
      {"Via Roma 1, 2012\u0661 Milano", {}},
      {"Via Roma 1, \u00E820121 Milano", {}},
      {"Via Roma 1, x20121 Milano", {}},
      {"Via Roma 1, 20121x Milano", {}},
  };
  for (const Caso& caso : casi) {
    prova::verifica_trovate(caso.testo, find_cap(caso.testo), caso.attese, "cap", EntityCategory::Cap);
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules::cap
