#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "rules/cap.h"
#include "shared_types/utf8.h"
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

// The block walk finds the same runs as a walk character by character, wherever the run falls
// in the sixteen-byte blocks: runs of characters that may be digits (ASCII digits and anything
// from U+0640 up), multibyte characters across block edges, text ends inside a block.
TEST(Cap, SerieDiCifreComeIlPassoSingolo) {
  const std::string_view pezzi[] = {"1",      "9",      "a",          " ", "\u00E9",
                                    "\u0660", "\u4E2D", "\U0001F600", "_", "\n"};
  std::mt19937 caso(20121);
  for (int giro = 0; giro < 3000; ++giro) {
    std::string testo;
    const std::size_t quanti = caso() % 70;
    for (std::size_t i = 0; i < quanti; ++i) testo += pezzi[caso() % std::size(pezzi)];
    std::vector<std::pair<std::size_t, std::size_t>> attese;
    for (std::size_t pos = 0; pos < testo.size();) {
      const auto forse = [&](std::size_t p) {
        const auto b = static_cast<unsigned char>(testo[p]);
        return (b >= '0' && b <= '9') || b >= 0xD9;
      };
      if (!forse(pos)) {
        pos = utf8::avanza(testo, pos);
        continue;
      }
      const std::size_t inizio = pos;
      while (pos < testo.size() && forse(pos)) pos = utf8::avanza(testo, pos);
      attese.emplace_back(inizio, pos);
    }
    std::vector<std::pair<std::size_t, std::size_t>> trovate;
    std::size_t pos = 0;
    while (const auto serie = prossima_serie_di_cifre(testo, pos))
      trovate.emplace_back(serie->inizio, serie->fine);
    ASSERT_EQ(trovate, attese) << testo;
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules::cap
