#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "detection/rules/contesto.h"
#include "rules/ricerca_ancorata.h"
#include "rules/telefono.h"
#include "shared_types/utf8.h"
#include "verifica_trovate.h"

namespace mirvessa::detection::rules::telefono {
namespace {

using prova::estremi;

struct Span {
  std::size_t inizio;
  std::size_t fine;
};

TEST(Telefono, ListeDelleEtichette) {
  EXPECT_EQ(etichette_non_telefono().size(), 29u);
  EXPECT_EQ(abbreviazioni_telefono().size(), 9u);
}

TEST(Telefono, RicercaNelTesto) {
  struct Caso {
    std::string testo;
    std::vector<Span> attese;
  };
  const Caso casi[] = {
      // mobile shape, no context needed
      {"Scrivimi: 3331234567", {{10, 20}}},
      // a non-phone label before it needs a phone abbreviation too, or a phone word
      {"Fattura n. 3331234567", {}},
      {"Fattura, uff. 3331234567", {{14, 24}}},
      {"Telefono, fattura n. 3331234567", {{21, 31}}},
      // glued to a letter: only with a phone abbreviation
      {"ABC3331234567", {}},
      {"m. X3331234567", {{4, 14}}},
      // landlines need a phone word or abbreviation, unless 07 in groups
      {"Tel. 06 1234567", {{5, 15}}},
      {"06 1234567", {}},
      {"0771 1234567", {{0, 12}}},
      {"07711234567", {}},
      // the Italian prefix is not part of the national number
      {"+39 333 1234567", {{0, 15}}},
      {"Fattura n. +39 333 1234567", {{11, 26}}},
      {"0039 333 1234567", {{0, 16}}},
      {"393331234567", {{0, 12}}},
      {"39123456", {}},
      // too few or too many digits for the Italian pass
      {"Tel. 12 34", {}},
      {"Tel. 0612 3456 7890 1234", {}},
      // international numbers
      {"+44 20 7946 0958", {{0, 16}}},
      {"+4420794609", {{0, 11}}},
      {"00 44 20 7946 0958", {}},
      {"+44.20.7946.0958", {}},
      // dictated digit by digit
      {"chiama il 3 3 3 1 2 3 4 5 6 7", {{10, 29}}},
      {"codice 3 3 3 1 2 3 4 5 6 7", {}},
      // North-American
      {"(212) 555-1234", {{0, 14}}},
      {"ufficio di New York: (212) 555 1234.", {{21, 35}}},
      // several passes over one text: each pass in text order, after the ones before it, and a
      // number an earlier pass took is not taken again
      {"tel +44 20 7946 0958, 333 1234567, (212) 555-1234, chiama il 3 3 3 1 2 3 4 5 6 7 e +39 333 7654321",
       {{22, 33}, {83, 98}, {4, 20}, {61, 80}, {35, 49}}},
      {"+39 333 1234567 +44 20 7946 0958 +39 06 1234567 (212) 555-1234 +1 212 555 1234",
       {{0, 15}, {33, 47}, {16, 32}, {63, 78}, {48, 62}}},
  };
  for (const Caso& caso : casi) {
    const auto trovate = find_telefono_italiano(caso.testo);
    ASSERT_TRUE(trovate.has_value()) << caso.testo;
    ASSERT_EQ(trovate->size(), caso.attese.size()) << caso.testo;
    for (std::size_t i = 0; i < caso.attese.size(); ++i) {
      const DetectedEntity& e = (*trovate)[i];
      EXPECT_EQ(e.start, caso.attese[i].inizio) << caso.testo;
      EXPECT_EQ(e.end, caso.attese[i].fine) << caso.testo;
      EXPECT_EQ(e.original_value, caso.testo.substr(e.start, e.end - e.start));
      EXPECT_EQ(e.category, EntityCategory::Telefono);
      EXPECT_EQ(e.confidence, ConfidenceLevel::High);
      EXPECT_FALSE(e.deterministically_validated);
      EXPECT_EQ(e.source, DetectionSource::DeterministicRule);
      EXPECT_EQ(e.review_status, ReviewStatus::Pending);
    }
  }
}

TEST(Telefono, NumerazioneAttraversoLePassate) {
  const auto trovate = find_telefono_italiano("Cell (212) 555-1234, +44 20 7946 0958 o 3331234567");
  ASSERT_TRUE(trovate.has_value());
  ASSERT_EQ(trovate->size(), 3u);
  // first pass, second pass, fourth pass
  EXPECT_EQ((*trovate)[0].start, 40u);
  EXPECT_EQ((*trovate)[1].start, 21u);
  EXPECT_EQ((*trovate)[2].start, 5u);
  for (std::size_t i = 0; i < trovate->size(); ++i) {
    EXPECT_EQ((*trovate)[i].id, "tel_" + std::to_string(i));
    EXPECT_EQ((*trovate)[i].placeholder, "[TELEFONO_" + std::to_string(i + 1) + "]");
  }
}

// The Italian numbers, tried only where one may begin, are what the free search finds: random
// texts of digit runs of every length, brackets, plus signs, "39", the separators the pattern
// takes and others, digits of other scripts, long enough for the walk to go sixteen bytes at a time.
TEST(Telefono, NumeriItalianiComeLaRicercaLibera) {
  const pattern::Pattern libero = pattern::Pattern::fisso(sorgente_italiana());
  const std::string_view pezzi[] = {
      "3",      "12",     "345",   "6789", "01234",  "567890", "1234567", "39", "(", ")",      "+",
      " ",      ".",      "/",     "-",    "\u00A0", "\u2003", "\n",      "\r", "a", "\u0663", "\u0660\u0661",
      "\u00E0", "\u4E2D", "tel. ", "x9"};
  std::mt19937 caso(3917);
  const auto estremi_dei_numeri = [](const std::vector<pattern::Intervallo>& trovati) {
    std::vector<std::pair<std::size_t, std::size_t>> risultato;
    for (const pattern::Intervallo& numero : trovati) risultato.emplace_back(numero.inizio, numero.fine);
    return risultato;
  };
  for (int giro = 0; giro < 4000; ++giro) {
    std::string testo;
    const std::size_t quanti = caso() % 40;
    for (std::size_t i = 0; i < quanti; ++i) testo += pezzi[caso() % std::size(pezzi)];
    auto attesi = libero.tutte(testo);
    auto trovati = numeri_italiani(testo);
    ASSERT_TRUE(attesi && trovati);
    ASSERT_EQ(estremi_dei_numeri(*trovati), estremi(*attesi)) << testo;
  }
}

// The foreign, dictated and North-American numbers, tried only at the places `posti_dei_numeri`
// gives, are what the free search finds: random texts of the pieces those numbers are made of,
// with word characters and characters beyond ASCII before and after them, long enough for the walk
// to go sixty-four bytes at a time.
TEST(Telefono, AltriNumeriComeLaRicercaLibera) {
  const std::string_view pezzi[] = {"+",
                                    "+39 ",
                                    "00",
                                    "0044 20 7946 0958",
                                    "3",
                                    "0",
                                    "12",
                                    "(",
                                    ")",
                                    "(212) 555-0123",
                                    "0 3 4 5 6 7 8 9 1",
                                    "3.3.1.2.3.4.5.6.7",
                                    " ",
                                    ".",
                                    "-",
                                    "/",
                                    "\t",
                                    "\u00A0",
                                    "\u2003",
                                    "\n",
                                    "\r",
                                    "a",
                                    "_",
                                    "\u0663",
                                    "\u00E0",
                                    "1234567",
                                    "4",
                                    "(0",
                                    "+1",
                                    "99",
                                    "9",
                                    "555"};
  struct Modello {
    std::string sorgente;
    std::vector<std::size_t> PostiDeiNumeri::*posti;
  };
  const Modello modelli[] = {{sorgente_estera(), &PostiDeiNumeri::esteri},
                             {sorgente_cifra_per_cifra(), &PostiDeiNumeri::dettati},
                             {sorgente_nordamericana(), &PostiDeiNumeri::nordamericani}};
  std::vector<std::pair<pattern::Pattern, pattern::Pattern>> compilati;
  for (const Modello& modello : modelli) {
    compilati.emplace_back(pattern::Pattern::fisso(modello.sorgente), ancorata::ancora(modello.sorgente));
  }
  std::mt19937 caso(3919);
  for (int giro = 0; giro < 6000; ++giro) {
    std::string testo;
    const std::size_t quanti = caso() % 40;
    for (std::size_t i = 0; i < quanti; ++i) testo += pezzi[caso() % std::size(pezzi)];
    const PostiDeiNumeri posti = posti_dei_numeri(testo);
    for (std::size_t m = 0; m < std::size(modelli); ++m) {
      const std::vector<std::size_t>& suoi = posti.*(modelli[m].posti);
      ASSERT_TRUE(std::is_sorted(suoi.begin(), suoi.end()));
      auto attesi = compilati[m].first.tutte(testo);
      auto trovati =
          ancorata::tutte_dove(compilati[m].first, compilati[m].second, testo, ancorata::dai_posti(suoi));
      ASSERT_TRUE(attesi && trovati);
      ASSERT_EQ(estremi(*trovati), estremi(*attesi)) << modelli[m].sorgente << ": " << testo;
    }
  }
}

// The phone words before a number are read as the comparison form reads them: random texts of
// the words in every case, cut by the window's edge, joined by white space of every kind, with
// characters whose lower case holds ASCII letters or other characters, at every place.
TEST(Telefono, ParoleDiTelefonoComeNelContesto) {
  const std::string_view parole[] = {
      "tel",    "TEL",   "Telefono",     "telefonic", "cell",  "mobile",   "fax",    "recapito",
      "numero", "verde", "Numero Verde", "contatt",   "phone", "@",        "chiama", "rispond",
      "centr",  "alino", "segreteria",   "contact",   "call",  "whatsapp", "sms",    "SMS"};
  const std::string_view riempitivi[] = {
      " ",      "  ",     "\t",     "\n",     "\r\n",       "\u00A0", "\u2003", "\u3000", "\u0085", "\u017F",
      "\u00E0", "\u00C0", "\u2013", "\u4E2D", "\U0001F600", "x",      "3",      ".",      "ab"};
  // Characters whose lower case holds ASCII letters.
  const std::string_view rari[] = {"\u0130", "\u212A", "t\u0130l", "\u212Aell"};
  std::mt19937 caso(6151);
  for (int giro = 0; giro < 1500; ++giro) {
    // Now many words, now few: the answer then hangs on the one word at the window's edge.
    const unsigned ogni = 1 + caso() % 60;
    const bool con_rari = caso() % 4 == 0;
    std::string testo;
    const std::size_t quanti = caso() % 300;
    for (std::size_t i = 0; i < quanti; ++i) {
      if (con_rari && caso() % 50 == 0) {
        testo += rari[caso() % std::size(rari)];
      } else {
        testo += caso() % ogni == 0 ? parole[caso() % std::size(parole)]
                                    : riempitivi[caso() % std::size(riempitivi)];
      }
    }
    for (std::size_t pos = 0; pos <= testo.size();
         pos = pos < testo.size() ? utf8::avanza(testo, pos) : pos + 1) {
      ASSERT_EQ(sembra_un_telefono(testo, pos, "1"), contesto::sembra_un_telefono(testo, pos, "1"))
          << testo << " a " << pos;
    }
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules::telefono
