// The characters of a novel: who speaks after the dash that closes a line of speech, who is spoken
// to, and a word the lists give as an ordinary word, a place or nothing that the text puts again
// and again where a person acts. The names are invented.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trovate.h"

namespace mirvessa::ner {
namespace {

using namespace prova;

TEST(Personaggi, NomiDelDialogoEDelRacconto) {
  struct Caso {
    std::string testo;
    std::vector<std::string> attese;
  };
  const Caso casi[] = {
      // After the dash that closes a line of speech, a verb of any form names who speaks.
      {"\u2014 Sì, \u2014 ripeté Obix a testa in su.", {"Obix"}},
      {"\u2014 No, no, \u2014 borbottava Zio Obix dalla porta.", {"Zio Obix"}},
      {"\u00ABBasta\u00BB pensava Gualtiero.", {"Gualtiero"}},
      // Not a place or an ordinary word there, nor a word that is no verb.
      {"\u2014 Andiamo, \u2014 ripeté Milano intera.", {}},
      {"\u2014 Andiamo \u2014 verso Obix.", {}},
      // Called in a line of speech; not an ordinary word, nor the last of a list.
      {"\u2014 Che ne dici, Obix? Non vieni?", {"Obix"}},
      {"\u2014 Pronto, Questura? Sono io.", {}},
      {"E i concetti di Pena, Zorbazione?", {}},
      // A word no list knows, where a person acts again and again.
      {"Obix scese, staccò una vite. Allora Obix aprì le mani. Poi Obix entrò in chiesa.",
       {"Obix", "Obix", "Obix"}},
      // A place that is a given name too, where a person acts; never after a preposition.
      {"Parlai a lungo con Ada e vidi che Augusta aveva pianto. Non vorrei che Augusta lo sapesse, "
       "né che lo credesse. Poi Augusta ritornò.",
       {"Ada", "Augusta", "Augusta", "Augusta"}},
      {"Andai ad Augusta e poi tornai. Vidi che Augusta aveva un porto.", {}},
      // An ordinary word opens a sentence with a capital: no name there.
      {"Essa aveva freddo. Essa guardò il mare. Essa disse di no.", {}},
      // After an article the word names a thing: "il Consiglio".
      {"Il Consiglio decise. Poi il Consiglio votò. Che il Consiglio tacesse era strano.", {}},
  };
  for (const Caso& caso : casi) EXPECT_EQ(persone(caso.testo), caso.attese) << caso.testo;
}

}  // namespace
}  // namespace mirvessa::ner
