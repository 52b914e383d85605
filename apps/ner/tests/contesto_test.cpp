// Persons that the words around them vouch for: a role or an office before them, a full name
// elsewhere in the text, a list of names, a verb of saying, a surname no list knows after a given
// name that is an ordinary word too. The names are invented.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trovate.h"

namespace mirvessa::ner {
namespace {

using namespace prova;

TEST(Contesto, RuoliEUffici) {
  verifica({
      // An ordinary word after a role is a name there.
      {"Ieri il ministro Cortese ha parlato alla Camera.", {"Cortese"}},
      {"Il paroliere Zorbetti ha firmato il testo.", {"Zorbetti"}},
      // A role in the plural before the names it counts, or without its final vowel.
      {"Protestarono i deputati Caruselli e Pernisco.", {"Caruselli", "Pernisco"}},
      {"Onorevoli Caruselli e Pernisco, facciano silenzio!", {"Caruselli", "Pernisco"}},
      {"Lo disse il commendator Bortolan ieri.", {"Bortolan"}},
      {"I maggiori Paesi europei hanno firmato.", {}},
      // The place or institution of an office is not part of the name after it.
      {"Ieri il Sindaco di Valverde Ottavia Brambillona ha parlato.", {"Ottavia Brambillona"}},
      {"Il Presidente del Consiglio Romano Trevisanello è partito.", {"Romano Trevisanello"}},
      {"Il sindaco di Torino, Gianni Trevisanello, ha risposto.", {"Gianni Trevisanello"}},
      // The office a role holds may stand between the role and the name.
      {"Lo ha detto il ministro sloveno della sanità Tomek Zarbayko.", {"Tomek Zarbayko"}},
      {"Si è dimesso il presidente della Repubblica lettone, Pegrin Zarbek.", {"Pegrin Zarbek"}},
      {"Ha firmato l'assessora alla scuola e alla cultura Pegrin Brambillona.", {"Pegrin Brambillona"}},
      {"Ha segnato il centravanti olandese Ruthel.", {"Ruthel"}},
      {"Ieri il Ministro della Cultura Zorzetti ha parlato.", {"Zorzetti"}},
      {"Ieri il ministro dell'Ambiente Zorzetti ha parlato.", {"Zorzetti"}},
      {"Il vescovo di Antrodoco Ruthel ha celebrato.", {"Ruthel"}},
      {"È stato rieletto il presidente dell'Estonia Pegrin Zbigniew.", {"Pegrin Zbigniew"}},
      // Not what the office governs, nor a place or a body after it.
      {"Lo ha detto il sindaco del comune Aprilia ieri.", {}},
      {"Ha parlato il portavoce della missione Onu.", {}},
      {"Il sindaco della città vola a Zorbinia domani.", {}},
      {"Ha parlato il direttore del Museo Zorbelli stamattina.", {}},
      // The older prose's title of a lady.
      {"Poi donna Zimbretta scese in cortile.", {"Zimbretta"}},
      // A thing called by a person's name is that thing.
      {"L'uragano Sandra si avvicina alla costa.", {}},
      {"Il crollo del ponte Bellucci fece vittime.", {}},
      // A regnal number after a given name is the name's.
      {"Il pontificato di Papa Gregorio XVII è iniziato.", {"Gregorio XVII"}},
      {"Lo ha ricevuto il re Tancredi XII ieri.", {"Tancredi XII"}},
      {"Morì Arduino Tancredi II e gli successe Adalberto I nel regno.",
       {"Arduino Tancredi II", "Adalberto I"}},
      {"L'enciclica di Costante IX uscì il mese dopo.", {"Costante IX"}},
      {"Il principe Folco VII partì. Parlò Kelvin Throop III.", {"Folco VII", "Kelvin Throop"}},
      {"Il Capitolo IX e la Parte II del libro.", {}},
      // An office and its institution alone name no one.
      {"Il segretario del Partito Democratico ha parlato.", {}},
      {"Il ministro dell'Agricoltura ha parlato.", {}},
      {"Ha scritto al presidente della Repubblica.", {}},
  });
}

TEST(Contesto, ParoleIgnoteVicinoANomi) {
  verifica({
      // A word no list knows is the surname of a full name found elsewhere in the text.
      {"Ieri è arrivato Ivan Kovalenko in città. Ha parlato Kovalenko.", {"Ivan Kovalenko", "Kovalenko"}},
      {"Ha chiamato Kovalenko. Era Ivan Kovalenko.", {"Kovalenko", "Ivan Kovalenko"}},
      // Or a name in a list beside a full name.
      {"In squadra c'erano Mario Rossi, Okafrenko e Luca Bianchi.",
       {"Mario Rossi", "Okafrenko", "Luca Bianchi"}},
      // Not without one.
      {"Ieri sono andato a Zimbretto con gli amici.", {}},
      // Nor a place that a preposition leads to, before a full name.
      {"Il giudice per le indagini di Torino, Anna Bellucci, ha deciso.", {"Anna Bellucci"}},
      {"Tornato a Milano, Luca Bianchi ha parlato.", {"Luca Bianchi"}},
  });
}

TEST(Contesto, NomiCheSonoParoleConUnCognomeIgnoto) {
  verifica({
      {"Alla festa c'era Rosa Kovalenko con il marito.", {"Rosa Kovalenko"}},
      {"La sorella, Alba Zimbretti, non c'era.", {"Alba Zimbretti"}},
      // Or alone, when the text writes it twice with a capital in the middle of a sentence.
      {"Quella sera vide Rosa in cortile. Poi anche Rosa tacque. Rosa dormiva.", {"Rosa", "Rosa", "Rosa"}},
      {"Quella sera vide Rosa in cortile.", {}},
      // A given name that is a place too goes with a listed surname, not with an ordinary word
      // (a title that lost its full stop).
      {"Piogge in tutta Italia Domani torna il sole.", {}},
      {"Alla festa c'era Italia Rossi con il marito.", {"Italia Rossi"}},
      // An ordinary word alone stays one.
      {"Il vino Bianco ha vinto.", {}},
      {"Una Rosa Rossa nel vaso.", {}},
      {"Secondo Zimbretti il prezzo sale.", {}},
  });
}

TEST(Contesto, NomiEsteriIgnotiConUnCognome) {
  verifica({
      // A given name no list knows before a listed surname, in running prose.
      {"Alla riunione c'era anche Zorvan Kowalczuk con la moglie.", {"Zorvan Kowalczuk"}},
      {"Erano presenti Pegrin Wasilewski, Anna Neri e altri.", {"Pegrin Wasilewski", "Anna Neri"}},
      // Not at the start of a sentence, after an article, nor before a model's number.
      {"Zorvan Kowalczuk ha parlato.", {}},
      {"Usava la Zorvan Kowalczuk di sempre.", {}},
      {"Ha provato anche Zorvan Kowalczuk 300 in laboratorio.", {}},
      {"Scriveva nel linguaggio Zorvan Wirth ogni giorno.", {}},
      {"Aveva un cane chiamato Zorvan Kowalczuk.", {}},
  });
}

TEST(Contesto, CognomiDaSoli) {
  verifica({
      // A capitalised particle and a word that is no place, in the middle of a sentence.
      {"Ha parlato De Zorbettis alla Camera.", {"De Zorbettis"}},
      {"Ieri Mario Di Trani ha firmato.", {"Mario Di Trani"}},
      // "De", no word of the language alone, also at the start of a sentence and in capitals.
      {"Lo disse ieri. De Zorbettis ha risposto.", {"De Zorbettis"}},
      {"Ha preso la parola DE ZORBETTIS in aula.", {"DE ZORBETTIS"}},
      // Not a preposition at the start of a sentence.
      {"Da Zorbettis arrivò una lettera.", {}},
      // A word no list knows, twice alone in running text, and then anywhere in it.
      {"Poi arrivò Zimbrak con calma. Ieri anche Zimbrak era qui. Zimbrak tacque.",
       {"Zimbrak", "Zimbrak", "Zimbrak"}},
      // Once is not enough, nor a preposition before it.
      {"Poi arrivò Zimbrak con calma.", {}},
      {"Andammo a Zimbrak e poi a Zimbrak di nuovo.", {}},
      // A listed place of several words is no person.
      {"Il viaggio in Costa Rica è finito.", {}},
  });
}

TEST(Contesto, ParoleComuniCheSonoNomiPropri) {
  verifica({
      // Surnames of public people that the list of ordinary words held in lower case.
      {"Dopo un attimo Tomassini rispose con calma.", {"Tomassini"}},
      {"Poi arrivò Rubalcaba con calma. Ieri anche Rubalcaba era qui.", {"Rubalcaba", "Rubalcaba"}},
      // And those the dictionary writes only with a capital: the text tells a person from a place.
      {"Ne parlò Sciascia a lungo, e poi Sciascia tacque.", {"Sciascia", "Sciascia"}},
      {"Siamo tornati in Borgogna e poi da Avignone in Borgogna.", {}},
      // The words the language borrows and its elided forms stay ordinary words.
      {"Dall'alto rispose poco. Over e out, disse.", {}},
      {"Ieri Over rispose ancora.", {}},
  });
}

TEST(Contesto, VerbiDiDire) {
  verifica({
      {"Dopo un attimo Zimbretto rispose con calma.", {"Zimbretto"}},
      {"«Va bene», mormorò Zimbretto.", {"Zimbretto"}},
      // Who answers in an interview, before a colon.
      {"Gli abbiamo chiesto del vino. Brovatsky: Sì, certo. Poi il resto. Brovatsky: Non credo.",
       {"Brovatsky", "Brovatsky"}},
      {"Notizie dal mondo. Brovatsky: il raccolto è buono.", {}},
      // At the start of a sentence an ordinary word may stand before the verb.
      {"Oggi disse poco.", {}},
      // Older prose's article before the surname, with the verb before or after them.
      {"Non lo so, rispose il Zorbetti alzando le spalle.", {"Zorbetti"}},
      {"Ma poi la Kovalenchi disse che era tardi.", {"Kovalenchi"}},
      // Without the verb, or on an ordinary word or a place, the article says nothing.
      {"Ha vinto il Zorbetti per due a uno.", {}},
      {"Allora il Governo disse di no, e la Lombardia rispose.", {}},
  });
}

TEST(Contesto, NomiInUnAltraScrittura) {
  verifica({
      {"Il sig. Ahmed Karim (أحمد كريم) è arrivato.", {"Ahmed Karim", "أحمد كريم"}},
      {"Ha parlato Ivan Petrov (Иван Петров) ieri.", {"Ivan Petrov", "Иван Петров"}},
      // Not an aside in the Latin script, nor a run the parenthesis does not close.
      {"Ha parlato Mario Rossi (in foto) ieri.", {"Mario Rossi"}},
      {"Ha parlato Mario Rossi (Иван Петров Сидоров Кузнецов Попов) ieri.", {"Mario Rossi"}},
  });
}

}  // namespace
}  // namespace mirvessa::ner
