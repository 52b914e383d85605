// Lone surnames and given names that no list knows, found by where the text puts them: after
// "con" or "secondo", before "ha" or "disse", with the ending of an Italian surname; and ordinary
// words that the text gives as the surname of a full name. The names are invented.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trovate.h"

namespace mirvessa::ner {
namespace {

using namespace prova;

TEST(CognomiSoli, IlPostoDellaParolaNelTesto) {
  const Caso casi[] = {
      // A word before it and a verb after it, anywhere in the text; then every place it stands.
      {"Il contratto è stato firmato con Zarkovane. Zarkovane ha detto di essere contento.",
       {"Zarkovane", "Zarkovane"}},
      {"I prezzi, secondo Brovatsky, saliranno. Poi Brovatsky ha aggiunto altro.",
       {"Brovatsky", "Brovatsky"}},
      {"Le parole di Okavundu hanno colpito tutti, e Okavundu non ha smesso.", {"Okavundu", "Okavundu"}},
      // After "di" and a noun of what a person says, does or undergoes, once is enough.
      {"Si parla della nomina di Zarkovane in giunta.", {"Zarkovane"}},
      {"Si parla della città di Zarkovane in giunta.", {}},
      {"La cena in casa Zarkovane finì tardi.", {"Zarkovane"}},
      // Twice before a verb.
      {"Okavundu si alzò. Poi Okavundu disse di no.", {"Okavundu", "Okavundu"}},
      // Found alone after a verb of saying, and so also where nothing else vouches for it.
      {"«Basta così», disse Zarkovane. Poi ripartì. Ieri Zarkovane era a casa.", {"Zarkovane", "Zarkovane"}},
      // Then after an article too, as older prose writes a surname.
      {"Poi disse Zarkovane: «No». E il Zarkovane se ne andò.", {"Zarkovane", "Zarkovane"}},
      // A lone word beside such a word in a list, unless an article or a preposition of place goes
      // before it somewhere.
      {"Si parte con Zarkovane e Brovatsky. Zarkovane ha detto di sì.",
       {"Zarkovane", "Brovatsky", "Zarkovane"}},
      {"Si parte con Zarkovane e Brovatsky. Zarkovane ha detto di sì. Si va a Brovatsky.",
       {"Zarkovane", "Zarkovane"}},
      // Once is not enough.
      {"Il contratto è stato firmato con Zarkovane.", {}},
      // Words before it alone are said of pets and teams too.
      {"Giocava anche Bubo in cortile, e con Bubo tutti ridevano.", {}},
      // After an article it is a thing, a team or a firm, wherever else it stands.
      {"Non si scherza con la Zorvanka: Zorvanka ha vinto e Zorvanka si è fermata.", {}},
      // More often after a preposition of place than in a person's place, a place.
      {"Siamo andati a Kralovetz e poi di nuovo a Kralovetz, e Kralovetz è bella.", {}},
  };
  for (const Caso& caso : casi) EXPECT_EQ(persone(caso.testo), caso.attese) << caso.testo;
}

TEST(CognomiSoli, FinaliDiCognomiItaliani) {
  const Caso casi[] = {
      // Once in the middle of a sentence is enough.
      {"Ne ha parlato ieri Bortolazzini in consiglio.", {"Bortolazzini"}},
      {"La proposta di Bortolazzini non è passata.", {"Bortolazzini"}},
      {"Ieri ha risposto Brovanchi in aula.", {"Brovanchi"}},
      {"Ieri ha votato contro anche Zorbiani in commissione.", {"Zorbiani"}},
      // Not after an article, nor at the start of a sentence only, nor a plural noun in "-zioni".
      {"Ha comprato la Stampolini alla fiera.", {}},
      {"Stampolini a parte, il resto va bene.", {}},
      {"Ci furono Rivalutazioni per tutti.", {}},
  };
  for (const Caso& caso : casi) EXPECT_EQ(persone(caso.testo), caso.attese) << caso.testo;
}

TEST(CognomiSoli, ParoleComuniCheSonoIlCognomeDiUnNome) {
  const Caso casi[] = {
      {"Ha vinto Luca Pietra. Ieri Pietra ha detto che tornerà.", {"Luca Pietra", "Pietra"}},
      {"Ha vinto Luca Pietra. Poi ha parlato anche Pietra.", {"Luca Pietra", "Pietra"}},
      // Not without the full name, nor after an article.
      {"Ieri Pietra ha detto che tornerà.", {}},
      {"Ha vinto Luca Pietra. Poi la Pietra è caduta.", {"Luca Pietra"}},
      // A place is a person's as the surname of a full name; as its given name it stays the place.
      {"Ha parlato Luca Firenze. Poi è tornato a Firenze.", {"Luca Firenze", "Firenze"}},
      {"Ha parlato Italia Zorbetti. Poi è tornata in Italia.", {"Italia Zorbetti"}},
  };
  for (const Caso& caso : casi) EXPECT_EQ(persone(caso.testo), caso.attese) << caso.testo;
}

TEST(CognomiSoli, CognomiDopoLArticolo) {
  const Caso casi[] = {
      // A listed surname that is nothing else, after "il" or "l'" in the middle of a sentence.
      {"Allora il Bernasconi si alzò.", {"Bernasconi"}},
      {"Ne parlai con l'Ercolani ieri.", {"Ercolani"}},
      // Not after "la", which firms and teams take, nor "dell'", nor before a number (a model).
      {"Ha vinto la Bernasconi di misura.", {}},
      {"Il capo dell'Ercolani non c'era.", {}},
      {"Guidava il Bernasconi 500 rosso.", {}},
      // A word no list knows with an Italian surname's ending, after "del", "dal" and the like;
      // after "il" alone it may be a team.
      {"Il libro del Zanfrettini ebbe fortuna.", {"Zanfrettini"}},
      {"Lo seppi dal Brovanchi stamane.", {"Brovanchi"}},
      {"Ha vinto il Zanfrettini per due a uno.", {}},
  };
  for (const Caso& caso : casi) EXPECT_EQ(persone(caso.testo), caso.attese) << caso.testo;
}

TEST(CognomiSoli, AttiCheProndonoIlNomeDiChiLiFa) {
  const Caso casi[] = {
      {"In aula si discute il progetto Zarkovane.", {"Zarkovane"}},
      {"Il gabinetto Brovatsky cadde in primavera.", {"Brovatsky"}},
      // An article before the word makes it the act's own name; a number, its numbering.
      {"Il piano La Zarkovane fu respinto.", {}},
      {"Si vota il progetto Zarkovane 2.", {}},
      {"Parte il progetto Ecocittà in tre comuni.", {}},
  };
  for (const Caso& caso : casi) EXPECT_EQ(persone(caso.testo), caso.attese) << caso.testo;
}

}  // namespace
}  // namespace mirvessa::ner
