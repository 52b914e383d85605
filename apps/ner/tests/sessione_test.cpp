// The program mirvessa-ner as the detection uses it: started by the project's recogniser
// session, its answers converted and checked as every recogniser answer is, and read again
// by the provider's pass over names in capitals.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "detection/ner_provider.h"
#include "detection/sessione_ner.h"

namespace mirvessa::ner {
namespace {

struct Caso {
  std::string testo;
  std::vector<std::string> persone;  // the values of the person findings, in text order
};

std::vector<std::string> persone_di(const std::vector<DetectedEntity>& trovate) {
  std::vector<std::pair<std::size_t, std::string>> persone;
  for (const DetectedEntity& t : trovate) {
    if (t.category == EntityCategory::NomeCompleto) persone.emplace_back(t.start, t.original_value);
  }
  std::sort(persone.begin(), persone.end());
  std::vector<std::string> valori;
  for (auto& [inizio, valore] : persone) valori.push_back(std::move(valore));
  return valori;
}

const Caso CASI[] = {
    {"La dott.ssa Giulia Bianchi riceve il martedì. L'avv. Luca De Santis ha la pratica; in copia "
     "Mario Rossi (Milano).",
     {"Giulia Bianchi", "Luca De Santis", "Mario Rossi"}},
    {"Mario Rossi, Luca De Santis e Anna Maria Dell'Acqua firmano.",
     {"Mario Rossi", "Luca De Santis", "Anna Maria Dell'Acqua"}},
    {"Ha telefonato Rossi Mario.", {"Rossi Mario"}},
    {"Pronto? C'e' Caviani Enrico?", {"Caviani Enrico"}},
    {"Caviani Enrico ha telefonato.", {"Enrico"}},
    {"Gentile Dott. Ferrari, sig. Esposito e Avv. De Santis: il verbale è pronto.",
     {"Ferrari", "Esposito", "De Santis"}},
    {"Caro Marco, ti scrivo.", {"Marco"}},
    {"Gentile signora Rossi, la pratica è chiusa.", {"Rossi"}},
    {"Visitato dal dott. L. Ferrari.", {"L. Ferrari"}},
    // Initials with a listed surname, the initials in the finding; an "S." before a given name
    // is a saint's.
    {"Ha firmato L. Ferrari.", {"L. Ferrari"}},
    {"Ha firmato L.Ferrari.", {"L.Ferrari"}},
    {"Lo scrisse G. B. Bianchi nel 1725.", {"G. B. Bianchi"}},
    {"In copia M. ROSSI.", {"M. ROSSI"}},
    {"Ne ha parlato John F. Kennedy.", {"John F. Kennedy"}},
    {"Festa di S. Valentino.", {}},
    // After a title: a written-out title before an ordinary word or a nationality names no one.
    {"Lo ha detto il Professore Inglese.", {}},
    {"Lo ha detto il Professore Ordinario.", {}},
    {"Contattare il sig. Sole.", {"Sole"}},
    {"Lo ha detto il professore Rossi.", {"Rossi"}},
    // Written in lower case in running prose, the title makes an ordinary word after it a surname;
    // not an office ("signor Presidente").
    {"Ha risposto l'onorevole Sorgente ai colleghi.", {"Sorgente"}},
    {"Ne parla il signor Pietra da anni.", {"Pietra"}},
    {"Grazie, signor Presidente, per la parola.", {}},
    // After an attribution mark at the start of a line, words no list knows; not a caption or a
    // sentence.
    {"Meglio tardi.\n\t\t-- Woody Allen", {"Woody Allen"}},
    {"Meglio tardi.\n\t\t-- Altan", {"Altan"}},
    {"Meglio tardi.\n\t\t-- Woody Allen, \"Without Feathers\"", {"Woody Allen"}},
    {"Meglio tardi.\n\t\t-- Proverbio cinese", {}},
    {"Meglio tardi.\n\t\t-- Spedita per e-mail", {}},
    {"Meglio tardi.\n\t\t-- Signature di Marco Costantini", {"Marco Costantini"}},
    {"Meglio tardi. Woody Allen", {}},
    // The whole row of the author: with initials, particles, a place as surname, after an
    // aside, after "di", around "e" or "&"; not a hyphen between two known words.
    {"Meglio tardi.\n\t\t-- Anton Pavlovic Cechov (1860-1904), scrittore", {"Anton Pavlovic Cechov"}},
    {"Meglio tardi.\n\t\t-- H. de Montherbant", {"H. de Montherbant"}},
    {"Meglio tardi.\n\t\t-- Ezio Greggio, \"Striscia\"", {"Ezio Greggio"}},
    {"Meglio tardi.\n\t\t-- Simone C. <simone@example.com>", {"Simone C"}},
    {"Meglio tardi.\n\t\t-- (Forse) George Burns", {"George Burns"}},
    {"Meglio tardi.\n\t\t-- Scheda di C. Pravettoni, \"Mai Dire Gol\"", {"C. Pravettoni"}},
    {"Meglio tardi.\n\t\t-- Ziche e Minoggio", {"Ziche", "Minoggio"}},
    {"Meglio tardi.\n\t\t-- Lichty & Wagner", {"Lichty", "Wagner"}},
    {"Meglio tardi.\n\t\t-- Il Mago (Raul Cremona)", {"Raul Cremona"}},
    {"Meglio tardi.\n\t\t-- Bruno Pizzul, telecronaca di Italia-Inghilterra", {"Bruno Pizzul"}},
    {"Meglio tardi.\n\t\t-- Antonio Martino, ex ministro di Forza Italia", {"Antonio Martino"}},
    {"Meglio tardi.\n\t\t-- Campanile", {"Campanile"}},
    // A capital alone that ends the line after the author's name is the name's; after a given
    // name it is a regnal number, the name's too.
    {"Meglio tardi.\n\t\t-- Malcolm X", {"Malcolm X"}},
    {"Meglio tardi.\n\t\t-- Malcolm X \n", {"Malcolm X"}},
    {"Meglio tardi.\n\t\t-- Papa Pio X", {"Pio X"}},
    {"Meglio tardi.\n\t\t-- Da Rodari, via \"Il Giornale\"", {"Rodari"}},
    // After the author's name and a comma comes the source, not another author.
    {"Meglio tardi.\n\t\t-- Anna Neri, Cavalli Marci", {"Anna Neri"}},
    {"Meglio tardi.\n\t\t-- Tom Duff, Bell Labs", {"Tom Duff"}},
    {"Meglio tardi.\n\t\t-- Tom Duff, Mario Rossi", {"Tom Duff", "Mario Rossi"}},
    {"Meglio tardi.\n\t\t-- \"Diario\", Bell Labs", {"Bell Labs"}},
    {"Meglio tardi.\n\t\t-- Tom Duff, Prof. Bell Labs", {"Tom Duff", "Bell Labs"}},
    // Quoted titles on an attribution line, on the indented line that goes on with it, after a
    // work's noun, or reading as a title; a quoted nickname beside a name leaves the name.
    {"Meglio tardi.\n\t\t-- Anna Neri, \"Le lettere di Mario Bianchi\"", {"Anna Neri"}},
    {"Meglio tardi.\n\t\t-- Anna Neri,\n\t\t   \"Mario Bianchi Show\"", {"Anna Neri"}},
    {"Meglio tardi.\n\t\t-- \"Doc\" Emmett Brown", {"Emmett Brown"}},
    {"Stasera il film \"Per salvare Olivia\".", {}},
    {"Ascolta \"Prima Guerra Mondiale\" e \"WILLY UOMO\".", {}},
    // Ranks and offices are titles; the full stop of a title written out ends its sentence.
    {"Meglio tardi.\n\t\t-- Regina Elisabetta", {"Elisabetta"}},
    // Right after the mark a title that is also a foreign given name is the author's; elsewhere
    // it is a title.
    {"Meglio tardi.\n\t\t-- Don Carpenter, citando un agente", {"Don Carpenter"}},
    {"Lo sa Don Abbondio.", {"Abbondio"}},
    {"Meglio tardi.\n\t\t-- Dott. Malcolm, \"Jurassic Park\"", {"Malcolm"}},
    {"Ne parla il Tenente John McLane.", {"John McLane"}},
    {"Lo ha detto il Papa.  Magari ci ascolta.", {}},
    {"Grazie, signora.  Siamo arrivati.", {}},
    {"La Regina d'Olanda Giuliana", {}},
    // An accent apostrophe inside a name; columns; a word said twice; a saint or a street before
    // a name inside a row; a connective or a feast at the start.
    {"Lo scrittore Andre' Gide disse di no.", {"Andre' Gide"}},
    {"So' Simone!", {"Simone"}},
    {"Homer      Marge      Bart", {}},
    {"\"Alice Alice, dove sei?\"", {"Alice", "Alice"}},
    {"Ospite: Mario Mario Rossi.", {"Mario", "Mario Rossi"}},
    {"Odio S. Valentino.", {}},
    {"Il Festival di San Remo.", {}},
    {"Per Natale hanno regalato un libro.", {}},
    {"La Messa di Pasqua.", {}},
    {"P.P.P.S.  Ha deciso.", {}},
    // A given name before the surname of a full name found in the same text.
    {"Carcarlo Pravettoni, manager.\n\t\t-- Scheda di C. Pravettoni",
     {"Carcarlo Pravettoni", "C. Pravettoni"}},
    // A word before a surname that follows a title elsewhere.
    {"Ospite: Mahatma Gandhi. \"Signor Gandhi, come sta?\"", {"Mahatma Gandhi", "Gandhi"}},
    {"Ospite: Mahatma Gandhi.", {}},
    // Who speaks: after a verb of saying, or as the speaker of a line of dialogue, unless a role
    // names the speaker; a pet's name is no person's.
    {"\"No\", disse Nasrudin, \"mai\".", {"Nasrudin"}},
    {"Mandrell: \"Sai a cosa penso?\"", {"Mandrell"}},
    {"Centralinista: \"Un secondo\".", {}},
    {"Il cane si chiamava Bau.", {}},
    // After a word of kinship, a given name that is also an ordinary word.
    {"A mia moglie Marina, con affetto.", {"Marina"}},
    {"Ci lascia lo zio Pino.", {"Pino"}},
    // Short forms of given names; an apostrophe for an accent.
    {"Ne parla Beppe Grillo.", {"Beppe Grillo"}},
    {"C'e' Gigi?", {"Gigi"}},
    {"Scherzava Toto' con Peppino.", {"Toto", "Peppino"}},
    {"Sara' dura.", {}},
    {"Rosa e Mario Rossi sono arrivati.", {"Rosa", "Mario Rossi"}},
    {"Erano presenti Rossi, Bianchi e Mario Verdi.", {"Rossi", "Bianchi", "Mario Verdi"}},
    {"Ha firmato Franco Gentile. Più tardi Gentile ha telefonato.", {"Franco Gentile", "Gentile"}},
    {"Gentile Serena, la domanda è accolta.", {"Serena"}},
    {"Ho comprato una rosa rossa.", {}},
    {"Il prezzo è franco fabbrica.", {}},
    {"Il sole splende. Una serata serena, un vino bianco, un gesto gentile, un fiore viola.", {}},
    {"Rosa, Franco e Serena sono parole.", {}},
    // A name never crosses a line or a sentence end.
    {"Scrive Mario\nRossi risponde.", {"Mario"}},
    {"Ne ha parlato Luca. Rossi ha risposto.", {"Luca"}},
    {"In copia LUCIA FERRARI.", {"LUCIA FERRARI"}},
    // A given name after a capitalised particle is a surname with it; with another ending after a
    // slash, or a capital inside, it is an ordinary word; a surname after an ordinary word that
    // follows a given name ends the name.
    {"Ne parla De Luca.", {"De Luca"}},
    {"Sin da Adamo, e poi.", {"Adamo"}},
    {"Benvenuto/a a bordo.", {}},
    {"Scrivete a Giorgio/oppure a Luca.", {"Giorgio", "Luca"}},
    {"Fare il PiErre e' un lavoro; lo fa Pierre.", {"Pierre"}},
    {"Protagonista: Julia Neutro Roberts.", {"Julia Neutro Roberts"}},
    // A name-shaped quoted row after a word that names an outlet is the outlet's name, in the
    // whole text; a film may be titled with a person's name.
    {"- Anna Neri, buongiorno.\nEra la radio \"Anna Neri\".", {}},
    {"Ho visto il film \"Anna Neri\".\nAnna Neri ha vinto la causa.", {"Anna Neri"}},
    // A given name that is an ordinary word, a surname and one more ordinary word make a heading.
    {"La Prima Guerra Mondiale, un errore.", {}},
    // After an article, a foreign given name and a word no list knows name a thing; a listed
    // surname or an Italian given name makes a person's name.
    {"Ha frequentato la Royal Accademy per anni.", {}},
    {"Ha sposato la Royal Smith.", {"Royal Smith"}},
    {"Era la Giulia Accademy di prima.", {"Giulia Accademy"}},
    {"Firma: Mario Rossi Amministratore Unico.", {"Mario Rossi"}},
};

TEST(SessioneProgramma, CasiDelRiconoscimento) {
  auto sessione = std::make_shared<detection::SessioneNer>(MIRVESSA_NER_ESEGUIBILE, "", "xx_ent_wiki_sm");
  for (const Caso& caso : CASI) {
    auto trovate = sessione->analizza(caso.testo);
    ASSERT_TRUE(trovate) << caso.testo;
    EXPECT_EQ(persone_di(*trovate), caso.persone) << caso.testo;
  }
}

// A surname first in capitals passes the check of a name's capitals whole, in both passes: the
// surname is not left in clear.
TEST(SessioneProgramma, CognomeInMaiuscoleSuperaIlPassaggioDelleMaiuscole) {
  auto sessione = std::make_shared<detection::SessioneNer>(MIRVESSA_NER_ESEGUIBILE, "", "xx_ent_wiki_sm");
  const detection::SpacySidecarProvider provider(MIRVESSA_NER_ESEGUIBILE, "", "xx_ent_wiki_sm", "MIT", true,
                                                 sessione);
  const std::string testo = "ROSSI Mario, nato a Bari.";
  auto trovate = provider.detect(testo);
  ASSERT_TRUE(trovate);
  std::vector<const DetectedEntity*> persone;
  for (const DetectedEntity& t : *trovate)
    if (t.category == EntityCategory::NomeCompleto) persone.push_back(&t);
  ASSERT_EQ(persone.size(), 1u);
  EXPECT_EQ(testo.substr(persone[0]->start, persone[0]->end - persone[0]->start), "ROSSI Mario");
}

TEST(SessioneProgramma, FormaAUnaVolta) {
  auto trovate = detection::scan_generic_ner_with_timeout("Gentile Mario Rossi, a presto.",
                                                          MIRVESSA_NER_ESEGUIBILE, "", "it_core_news_sm");
  ASSERT_TRUE(trovate);
  EXPECT_EQ(persone_di(*trovate), std::vector<std::string>{"Mario Rossi"});
}

}  // namespace
}  // namespace mirvessa::ner
