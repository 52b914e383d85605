// Persons that an apposition, a nickname or a title vouches for: "Zorbolino, il garzone,", "il
// garzone, Zorbolino,", "Abbondio detto Zampacorta", and a name in a script with no capitals after a
// title or a role. The names are invented.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trovate.h"

namespace mirvessa::ner {
namespace {

using namespace prova;

TEST(Apposizioni, ArticoloENomeDiPersona) {
  verifica({
      // After the name, before it, and past an ordinary word that opens the sentence.
      {"Ieri Zorbolino, il garzone, è tornato a casa.", {"Zorbolino"}},
      {"Poi arrivò il garzone, Zorbolino, con la cesta.", {"Zorbolino"}},
      {"Ieri Zorbolino Pettirossi, l'anziano segretario del sindaco, ha parlato.", {"Zorbolino Pettirossi"}},
      {"Gustalda, sua sorella, aprì la porta.", {"Gustalda"}},
      // The whole row, after a preposition too when it opens with a given name.
      {"Ricordiamo il lavoro di Brunilde Zorbetti Pettirossi, la scrittrice.",
       {"Brunilde Zorbetti Pettirossi"}},
      // A place or a thing before a comma and the clause that follows it, a gerund, a cry.
      {"Arrivati a Zorbix, la sorpresa fu grande.", {}},
      {"Concludendo, il relatore ha salutato.", {}},
      {"Nooo, mio fratello non vuole!", {}},
      // A noun of a thing is no apposition of a person: "il quartiere", "il motore".
      {"Nel quartiere di Valtorta, Zorbix, la vita è cara.", {}},
  });
}

TEST(Apposizioni, Soprannomi) {
  verifica({
      {"Ma Zorbolino, detto il Rosso, non rispose.", {"Zorbolino"}},
      // After a name, an ordinary word in capitals is the nickname; after "soprannominato" too.
      {"Il vecchio Abbondio Pettirossi detto Zampacorta rideva.", {"Abbondio Pettirossi", "Zampacorta"}},
      {"Vinse un fantino soprannominato Scintilla.", {"Scintilla"}},
      // "detto" of who speaks: a word no list knows, not an ordinary one.
      {"«Basta così», ha detto Zorbetti ai giornalisti.", {"Zorbetti"}},
      {"Lo ha detto Zorbini.", {"Zorbini"}},
      {"Ha detto Basta e se ne è andato.", {}},
  });
}

TEST(Apposizioni, NomiInUnaScritturaSenzaMaiuscole) {
  verifica({
      {"La dott.ssa 王芳 ha firmato.", {"王芳"}},
      {"Il ministro محمد علي è arrivato.", {"محمد علي"}},
      // A script with capitals makes a row of its own.
      {"Il sig. Олег Петров è arrivato.", {"Олег Петров"}},
      // No cue before it, or a run of signs too long for a name.
      {"Ha scritto شكرا جزيلا ieri.", {}},
      {"Il sig. 中华人民共和国国务院 ha scritto.", {}},
  });
}

}  // namespace
}  // namespace mirvessa::ner
