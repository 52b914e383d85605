// Places and organisations, and the offsets of every finding, on small texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trovate.h"

namespace mirvessa::ner {
namespace {

using namespace prova;

TEST(Riconoscitore, LuoghiEOrganizzazioni) {
  struct Caso {
    std::string testo;
    std::vector<std::string> attese;
  };
  const Caso casi[] = {
      {"Il pagamento va alla Rossi S.r.l. entro trenta giorni.", {"ORG Rossi S.r.l."}},
      {"La società Edilnord SPA ha sede a Torino.", {"ORG Edilnord SPA", "LOC Torino"}},
      {"Il volo per Monaco di Baviera parte da Fiumicino.", {"LOC Monaco di Baviera", "LOC Fiumicino"}},
      {"Nato a L'Aquila, vive in Lombardia.", {"LOC L'Aquila", "LOC Lombardia"}},
      // A place that is an ordinary word is one only after a preposition.
      {"Il vino Bianco è fresco. Abita a Bianco.", {"LOC Bianco"}},
      // No list of organisations: a bank without a legal form is not one.
      {"La Banca Etica ha approvato.", {}},
      {"Via Garibaldi 12, Torino.", {"LOC Torino"}},
      {"", {}},
  };
  for (const Caso& caso : casi) EXPECT_EQ(descritte(caso.testo), caso.attese) << caso.testo;
}

TEST(Riconoscitore, ApostrofiEParoleNonLatine) {
  struct Caso {
    std::string testo;
    std::vector<std::string> attese;
  };
  const Caso casi[] = {
      {"Ne ha scritto Anna Maria Dell\u2019Acqua.", {"PER Anna Maria Dell\u2019Acqua"}},
      {"L'avv. Lombardi e l'ing. Paolo Caruso.", {"PER Lombardi", "PER Paolo Caruso"}},
      {"Привет, Мария Иванова.", {}},
  };
  for (const Caso& caso : casi) EXPECT_EQ(descritte(caso.testo), caso.attese) << caso.testo;
}

TEST(Lessico, FileMancanteEUnErrore) {
  const auto lessico = Lessico::carica("/percorso/che/non/esiste");
  ASSERT_FALSE(lessico);
  EXPECT_TRUE(lessico.error().testo().starts_with("dati del riconoscitore non leggibili: "))
      << lessico.error().testo();
}

}  // namespace
}  // namespace mirvessa::ner
