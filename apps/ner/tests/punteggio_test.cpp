// The recogniser scored on sentences annotated by hand before its rules were written
// (tests/data/frasi_annotate.txt): a person counts as found when a finding, after the
// conversion every recogniser answer goes through, covers exactly an annotated name.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "detection/generic_ner.h"
#include "ner/lessico.h"
#include "ner/riconoscitore.h"

namespace mirvessa::ner {
namespace {

struct Frase {
  std::string testo;
  std::set<std::pair<std::size_t, std::size_t>> nomi;
};

// "[[Mario Rossi]] e [[Anna]]": the text without brackets and the byte ranges of the names.
Frase leggi_frase(std::string_view riga) {
  Frase frase;
  for (std::size_t pos = 0; pos < riga.size();) {
    if (riga.substr(pos, 2) == "[[") {
      const std::size_t chiusa = riga.find("]]", pos);
      const std::string_view nome = riga.substr(pos + 2, chiusa - pos - 2);
      frase.nomi.insert({frase.testo.size(), frase.testo.size() + nome.size()});
      frase.testo.append(nome);
      pos = chiusa + 2;
    } else {
      frase.testo.push_back(riga[pos++]);
    }
  }
  return frase;
}

TEST(Punteggio, FrasiAnnotate) {
  const auto lessico = Lessico::carica(MIRVESSA_NER_DATI);
  ASSERT_TRUE(lessico) << lessico.error().testo();
  std::ifstream file(std::string(MIRVESSA_TEST_DATA_DIR) + "/frasi_annotate.txt");
  ASSERT_TRUE(file);
  std::size_t annotati = 0, trovati = 0, giusti = 0;
  std::string riga;
  while (std::getline(file, riga)) {
    if (riga.empty() || riga[0] == '#') continue;
    const Frase frase = leggi_frase(riga);
    const auto entita = riconosci(*lessico, frase.testo);
    ASSERT_TRUE(entita);
    std::vector<detection::GenericNerEntity> risposta;
    for (const Entita& e : *entita) {
      risposta.push_back({e.testo, std::string(e.etichetta), static_cast<std::int64_t>(e.inizio),
                          static_cast<std::int64_t>(e.fine)});
    }
    std::set<std::pair<std::size_t, std::size_t>> persone;
    for (const DetectedEntity& d : detection::converti_entita(risposta)) {
      if (d.category == EntityCategory::NomeCompleto) persone.insert({d.start, d.end});
    }
    annotati += frase.nomi.size();
    trovati += persone.size();
    for (const auto& nome : frase.nomi) {
      if (persone.contains(nome)) {
        ++giusti;
      } else {
        std::fprintf(stderr, "mancato: %s | %s\n", frase.testo.c_str(),
                     frase.testo.substr(nome.first, nome.second - nome.first).c_str());
      }
    }
    for (const auto& persona : persone) {
      if (!frase.nomi.contains(persona)) {
        std::fprintf(stderr, "di troppo: %s | %s\n", frase.testo.c_str(),
                     frase.testo.substr(persona.first, persona.second - persona.first).c_str());
      }
    }
  }
  const double richiamo = static_cast<double>(giusti) / static_cast<double>(annotati);
  const double precisione = trovati == 0 ? 0 : static_cast<double>(giusti) / static_cast<double>(trovati);
  std::fprintf(stderr, "richiamo %.3f (%zu di %zu), precisione %.3f (%zu di %zu)\n", richiamo, giusti,
               annotati, precisione, giusti, trovati);
  EXPECT_GE(richiamo, 0.90);
  EXPECT_GE(precisione, 0.95);
}

}  // namespace
}  // namespace mirvessa::ner
