// Things, bodies and places named like persons: a row after a noun that says what it names, a given
// name alone after a masculine article, a place that is a given name too. The names are invented.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trovate.h"

namespace mirvessa::ner {
namespace {

using namespace prova;

TEST(Cose, NomiDopoUnNomeDiCosa) {
  struct Caso {
    std::string testo;
    std::vector<std::string> attese;
  };
  const Caso casi[] = {
      {"Il ciclone Gilda ha colpito la costa.", {}},
      // Named as a storm once, the word is the storm all through the text.
      {"Gilda, l'uragano che tutti temono, arriva. Domani Gilda toccherà la costa.", {}},
      {"La scossa è stata del grado 4 della scala Rinaldi.", {}},
      {"Il santuario di Minerva è chiuso.", {}},
      // A person may stand after the noun of a team.
      {"Ieri ha lasciato la squadra Abelardo Pettirossi, poi è partito.", {"PER Abelardo Pettirossi"}},
      // A given name alone after a masculine article is a team, a work or a place.
      {"Sconfitto il Ermelinda per due a zero.", {}},
      // After an elided article joined to a preposition, too ("l'Anna" alone is colloquial prose's).
      {"È tornato dall'Ermelinda ieri.", {}},
      {"Poi l'Ermelinda rise.", {"PER Ermelinda"}},
      // After an article, a given name of another language and a word no list gives as a surname.
      {"Ha parlato della Zelda Zorbair ieri.", {}},
  };
  for (const Caso& caso : casi) EXPECT_EQ(descritte(caso.testo), caso.attese) << caso.testo;
}

TEST(Cose, EntiDopoUnNomeDiCioCheHanno) {
  struct Caso {
    std::string testo;
    std::vector<std::string> attese;
  };
  const Caso casi[] = {
      // A team's trainer, a firm's shareholders: the row is the body's, here and elsewhere.
      {"Il portiere del Ermelinda ha parato. Poi il Ermelinda ha vinto.", {"ORG Ermelinda"}},
      {"Lo ha detto l'amministratore di Gilda Zorbair ieri.", {"ORG Gilda Zorbair"}},
      // The police of a place.
      {"Il capo della polizia di Fabrizia, Abelardo Pettirossi, ha parlato.",
       {"LOC Fabrizia", "PER Abelardo Pettirossi"}},
      // Nouns a person has too leave the row alone: a lawyer's client, a ruler's regime.
      {"Il difensore di Abelardo Pettirossi ha parlato.", {"PER Abelardo Pettirossi"}},
      {"Ha parlato il presidente della Repubblica Abelardo Pettirossi.", {"PER Abelardo Pettirossi"}},
      // In parentheses right after a full name: that person's team or firm.
      {"Primo Abelardo Pettirossi (Zorbair), secondo Dario Zotti (Ermelinda).",
       {"PER Abelardo Pettirossi", "ORG Zorbair", "PER Dario Zotti", "ORG Ermelinda"}},
      // An outlet by its noun right before it.
      {"Lo scrive la rivista Gilda Zorbair. Gilda Zorbair cita fonti.", {"ORG Gilda Zorbair"}},
      {"Lo riporta l'agenzia di stampa Zorbair.", {"ORG Zorbair"}},
  };
  for (const Caso& caso : casi) EXPECT_EQ(descritte(caso.testo), caso.attese) << caso.testo;
}

TEST(Cose, LuoghiCheSonoNomi) {
  struct Caso {
    std::string testo;
    std::vector<std::string> attese;
  };
  const Caso casi[] = {
      // Before an ordinary word, after a preposition: the place or a thing of it.
      {"Ha aperto l'ufficio di Fabrizia Centro.", {"LOC Fabrizia"}},
      // Before a surname no list knows in running text: a person.
      {"Ha telefonato Fabrizia Zorbetti.", {"PER Fabrizia Zorbetti"}},
      {"Hanno ucciso Giustino Pettirossi.", {"PER Giustino Pettirossi"}},
      // After an article or "in" the place stays a place, even beside a full name of it.
      {"Ieri Milena Pettirossi ha parlato. Poi è andata in Milena a votare.",
       {"PER Milena Pettirossi", "LOC Milena"}},
      // A region whose name a hyphen joins, written with blanks, holds no given name.
      {"Nevica a Bellaria Igea Marina.", {"LOC Bellaria Igea Marina"}},
  };
  for (const Caso& caso : casi) EXPECT_EQ(descritte(caso.testo), caso.attese) << caso.testo;
}

}  // namespace
}  // namespace mirvessa::ner
