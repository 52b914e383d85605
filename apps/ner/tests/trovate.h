// What the recogniser finds in a small text, for the table tests: the persons' texts, or every
// finding as "LABEL text" with its offsets checked against the text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ner/lessico.h"
#include "ner/riconoscitore.h"

namespace mirvessa::ner::prova {

inline const Lessico& lessico() {
  static const Lessico LESSICO = *Lessico::carica(MIRVESSA_NER_DATI);
  return LESSICO;
}

inline std::vector<std::string> persone(std::string_view testo) {
  std::vector<std::string> trovate;
  const auto entita = riconosci(lessico(), testo);
  for (const Entita& e : entita.value())
    if (e.etichetta == "PER") trovate.push_back(e.testo);
  return trovate;
}

inline std::vector<std::string> descritte(std::string_view testo) {
  std::vector<std::string> righe;
  const auto entita = riconosci(lessico(), testo);
  for (const Entita& e : entita.value()) {
    EXPECT_EQ(testo.substr(e.inizio, e.fine - e.inizio), e.testo);
    righe.push_back(std::string(e.etichetta) + " " + e.testo);
  }
  return righe;
}

// A text and the persons expected in it, in their order.
struct Caso {
  std::string testo;
  std::vector<std::string> attese;
};

inline void verifica(const std::vector<Caso>& casi) {
  for (const Caso& caso : casi) EXPECT_EQ(persone(caso.testo), caso.attese) << caso.testo;
}

}  // namespace mirvessa::ner::prova
