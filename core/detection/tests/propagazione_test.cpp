#include "detection/propagazione.h"

#include <gtest/gtest.h>

#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace mirvessa::detection::propagazione {

namespace tabelle {
#include "propagazione_tabelle.inc"
namespace introdotto {
#include "rules/nome_introdotto_tabelle.inc"
}  // namespace introdotto
}  // namespace tabelle

namespace {

DetectedEntity persona(std::string_view testo, std::string_view valore, EntityCategory categoria,
                       DetectionSource sorgente = DetectionSource::GenericNer) {
  DetectedEntity e;
  e.id = "in";
  e.category = categoria;
  e.original_value = std::string(valore);
  e.start = testo.find(valore);
  e.end = e.start + valore.size();
  e.source = sorgente;
  e.confidence = ConfidenceLevel::High;
  return e;
}

struct Trovata {
  std::string valore;
  std::size_t inizio;
  std::string id;
  bool operator==(const Trovata&) const = default;
};

std::ostream& operator<<(std::ostream& uscita, const Trovata& t) {
  return uscita << "{" << t.valore << " @" << t.inizio << " " << t.id << "}";
}

std::vector<Trovata> trovate(const std::vector<DetectedEntity>& nuove) {
  std::vector<Trovata> risultato;
  for (const DetectedEntity& e : nuove) risultato.push_back({e.original_value, e.start, e.id});
  return risultato;
}

// The values propagated from one full name found where it first stands in `testo`.
std::vector<std::string> propagati(std::string_view testo, std::string_view nome) {
  std::vector<std::string> valori;
  for (const DetectedEntity& e :
       propaga_nomi(testo, std::vector{persona(testo, nome, EntityCategory::NomeCompleto)}))
    valori.push_back(e.original_value);
  return valori;
}

TEST(Propagazione, TabelleTrascritte) {
  EXPECT_EQ(std::size(tabelle::introdotto::PARTICELLE), 31u);
  EXPECT_EQ(std::size(tabelle::TITOLI), 46u);
  EXPECT_EQ(std::size(tabelle::introdotto::TITOLI), 15u);  // the abbreviated titles
  EXPECT_EQ(std::size(tabelle::ARTICOLI), 8u);
  EXPECT_EQ(std::size(tabelle::SALUTI_INIZIALI), 8u);
  EXPECT_EQ(std::size(tabelle::AMBIGUI), 216u);
  EXPECT_EQ(std::size(tabelle::PAROLE_COMUNI), 332u);
  EXPECT_EQ(std::size(tabelle::introdotto::PAROLE_DI_UFFICIO), 47u);
  EXPECT_EQ(std::size(tabelle::SALUTI_E_AZIENDE), 55u);
}

TEST(Propagazione, SalutoMaiuscoloEParolaComune) {
  const std::string testo =
      "Sig.ra Rosa Bianchi ha chiamato. Ciao Rosa! Ho comprato una rosa. BIANCHI ha firmato.";
  const std::vector<DetectedEntity> ingresso = {persona(testo, "Rosa Bianchi", EntityCategory::NomeCompleto)};
  const auto nuove = propaga_nomi(testo, ingresso);
  EXPECT_EQ(trovate(nuove),
            (std::vector<Trovata>{{"Rosa", 38, "propagato_1"}, {"BIANCHI", 66, "propagato_0"}}));
  for (const DetectedEntity& e : nuove) {
    EXPECT_EQ(e.end, e.start + e.original_value.size());
    EXPECT_EQ(e.category, EntityCategory::NomeCompleto);
    EXPECT_EQ(e.source, DetectionSource::GenericNer);
    EXPECT_EQ(e.confidence, ConfidenceLevel::Medium);
    EXPECT_EQ(e.review_status, ReviewStatus::Pending);
    EXPECT_FALSE(e.deterministically_validated);
    EXPECT_EQ(e.placeholder, std::nullopt);
  }
}

TEST(Propagazione, FormeUniteECognomePrima) {
  const std::string testo = "Sig. Anna Verdi\nanna.verdi@example.it\nVerdi Anna\nAnna";
  const std::vector<DetectedEntity> ingresso = {
      persona(testo, "Sig. Anna Verdi", EntityCategory::NomeCompleto)};
  EXPECT_EQ(trovate(propaga_nomi(testo, ingresso)), (std::vector<Trovata>{{"anna.verdi", 16, "propagato_1"},
                                                                          {"Verdi Anna", 38, "propagato_0"},
                                                                          {"Anna", 49, "propagato_2"}}));

  // The search order: full name, surname first, the four joined forms (all of one weight), then
  // the pieces, the longer first; the title is in none of them.
  std::vector<std::string> ordine;
  for (const Forma& forma : forme_dei_nomi(ingresso)) {
    std::string testo_forma;
    for (const std::string& parola : forma.parole) testo_forma += (testo_forma.empty() ? "" : " ") + parola;
    ordine.push_back(std::string(nome_separatore(forma.separatore)) + ":" + testo_forma);
  }
  EXPECT_EQ(ordine, (std::vector<std::string>{"Spazio:Anna Verdi", "Spazio:Verdi Anna", "Punto:Anna Verdi",
                                              "Punto:Verdi Anna", "TrattinoBasso:Anna Verdi",
                                              "TrattinoBasso:Verdi Anna", "Spazio:Verdi", "Spazio:Anna"}));
}

TEST(Propagazione, PezziConfiniEContesto) {
  struct Caso {
    const char* nome;
    EntityCategory categoria;
    const char* candidato;  // alone on a line after the name
    std::optional<std::string> atteso;
  };
  const Caso casi[] = {
      {"Anna De Luca", EntityCategory::NomeCompleto, "de luca", "de luca"},
      {"Anna De Luca", EntityCategory::NomeCompleto, "DE Luca", "DE Luca"},
      {"Anna De Luca", EntityCategory::NomeCompleto, "De Luca", "De Luca"},
      {"Anna De Luca", EntityCategory::NomeCompleto, "DE LUCA", "DE LUCA"},
      {"Anna De Luca", EntityCategory::NomeCompleto, "De luca", std::nullopt},
      {"Anna De Luca", EntityCategory::NomeCompleto, "anna.deluca", "anna.deluca"},
      {"Anna De Luca", EntityCategory::NomeCompleto, "DeLuca_Anna", "DeLuca_Anna"},
      {"Anna De Luca", EntityCategory::NomeCompleto, "Maria-Anna", std::nullopt},
      {"Anna De Luca", EntityCategory::NomeCompleto, "Anna2", std::nullopt},
      {"Anna De Luca", EntityCategory::NomeCompleto, "Anna'x", std::nullopt},
      {"Anna De Luca", EntityCategory::NomeCompleto, "Anna-", "Anna"},
      {"Rosa", EntityCategory::Nome, "- Rosa:", "Rosa"},
      {"Rosa", EntityCategory::Nome, "| Rosa |", "Rosa"},
      {"Rosa", EntityCategory::Nome, "x\tRosa", "Rosa"},
      {"Rosa", EntityCategory::Nome, "[12:01] 3/4/24, 10:15 - Rosa: ciao", "Rosa"},
      {"Rosa", EntityCategory::Nome, "Note - Rosa: ciao", std::nullopt},
      {"Rosa", EntityCategory::Nome, "3/4/24, 10:15 - Rosa: ciao", "Rosa"},
      {"Rosa", EntityCategory::Nome, "Sig.ra Rosa", "Rosa"},
      {"Rosa", EntityCategory::Nome, "(dott. Rosa)", "Rosa"},
      {"Rosa", EntityCategory::Nome, "Ciao Rosa!", "Rosa"},
      {"Rosa", EntityCategory::Nome, "Grazie, Rosa.", "Rosa"},
      {"Rosa", EntityCategory::Nome, "Ho comprato una rosa.", std::nullopt},
      {"Rosa", EntityCategory::Nome, "Ho comprato una Rosa rossa.", std::nullopt},
      {"Rosa", EntityCategory::Nome, "- Rosa rossa", std::nullopt},
      // A single piece the text also uses in lowercase needs a context for its capitalised
      // occurrences too.
      {"Mario Bruni", EntityCategory::NomeCompleto, "Bruni chiama; le bruni.", std::nullopt},
      {"Mario Bruni", EntityCategory::NomeCompleto, "Bruni chiama.", "Bruni"},
      // A carriage return does not start a line: what stands before it is still the prefix.
      {"Rosa", EntityCategory::Nome, "x\r- Rosa:", std::nullopt},
      {"Rosa", EntityCategory::Nome, "- Rosa:\r\nx", "Rosa"},
      {"Rosa", EntityCategory::Nome, "x\t| Rosa\r\ny", "Rosa"},
      {"Rosa", EntityCategory::Nome, "Rosa rossa\r| x", std::nullopt},
      // Blanks between words are a run of spaces and tabs; other spaces part nothing.
      {"Anna De Luca", EntityCategory::NomeCompleto, "De \t Luca  \t Anna", "De \t Luca  \t Anna"},
      // Case is compared as the search compares it: a long s is an s, a dotless i is no i.
      {"Mario Rossi", EntityCategory::NomeCompleto, "Sig. ro\u017F\u017Fi", "ro\u017F\u017Fi"},
      {"Ilaria Bianchi", EntityCategory::NomeCompleto, "Sig. b\u0131anchi", std::nullopt},
      {"Ilaria Bianchi", EntityCategory::NomeCompleto, "Sig. bianchi", "bianchi"},
  };
  for (const Caso& caso : casi) {
    const std::string testo = std::string(caso.nome) + "\n" + caso.candidato;
    const std::vector<DetectedEntity> ingresso = {persona(testo, caso.nome, caso.categoria)};
    const auto nuove = propaga_nomi(testo, ingresso);
    std::optional<std::string> trovato;
    if (!nuove.empty()) trovato = nuove.front().original_value;
    EXPECT_LE(nuove.size(), 1u) << caso.candidato;
    EXPECT_EQ(trovato, caso.atteso) << caso.nome << " / " << caso.candidato;
    if (!nuove.empty()) {
      EXPECT_GT(nuove.front().start, std::string_view(caso.nome).size());
    }
  }
}

// A form is searched from left to right, each match starting after the last one, as a pattern
// search would: a match thrown away for its neighbours still hides the matches inside it.
TEST(Propagazione, OccorrenzeUnaDopoLAltra) {
  struct Caso {
    const char* nome;
    const char* dopo;  // the text after the name and a line feed
    std::vector<std::string> attesi;
  };
  const Caso casi[] = {
      // "Anna Anna" matches first after the X, where it is glued to a letter; the match at the
      // second Anna overlaps it and is never seen, so the pieces are found one by one.
      {"Anna Anna", "XAnna Anna Anna", {"Anna", "Anna"}},
      {"Anna Anna", "Anna Anna Anna", {"Anna Anna", "Anna"}},
      {"Anna Anna", "xanna.anna.anna", {}},
      {"Luca Rossi", "RossiRossi Rossi, Rossi-Rossi", {"Rossi"}},
  };
  for (const Caso& caso : casi) {
    const std::string testo = std::string(caso.nome) + "\n" + caso.dopo;
    EXPECT_EQ(propagati(testo, caso.nome), caso.attesi) << caso.dopo;
  }
}

// A surname or given name found once is protected wherever the text mentions it again: alone, in
// capitals, after a title, an article or an elided preposition, with its particle in any case and
// its apostrophe straight or curly. A word that is also an ordinary word is not taken in lowercase.
TEST(Propagazione, MenzioniSuccessive) {
  struct Caso {
    const char* nome;
    const char* dopo;  // the text after the name and a line feed
    std::vector<std::string> attesi;
  };
  const Caso casi[] = {
      {"Mario Rossi",
       "Il dott. Rossi arrivò. ROSSI firmò, Rossi disse; il Rossi e del Rossi.",
       {"Rossi", "ROSSI", "Rossi", "Rossi", "Rossi"}},
      {"Mario Rossi", "Poi Mario rispose a MARIO.", {"Mario", "MARIO"}},
      {"Dante Alighieri", "Dall'Alighieri all’Alighieri.", {"Alighieri", "Alighieri"}},
      {"Ettore D'Averlino",
       "Scrisse D'Averlino; il d'Averlino; D’Averlino; D'AVERLINO.",
       {"D'Averlino", "d'Averlino", "D’Averlino", "D'AVERLINO"}},
      {"Ettore D'Averlino", "daverliniano, i D'Averliniani, Averlino-D'Averlino.", {}},
      {"Ettore d'Averlino", "Poi d'Averlino partì e D'Averlino tornò.", {"d'Averlino", "D'Averlino"}},
      {"Marcello Dell’Urbeto",
       "il senatore Dell'Urbeto e DELL’URBETO; dell'Urbeto.",
       {"Dell'Urbeto", "DELL’URBETO", "dell'Urbeto"}},
      {"Alcide De Vastris",
       "De Vastris parlò; DE VASTRIS; de Vastris.",
       {"De Vastris", "DE VASTRIS", "de Vastris"}},
      {"Antonio Di Bartolo", "Di Bartolo disse a di Bartolo.", {"Di Bartolo", "di Bartolo"}},
      // a surname first in capitals, as lists write it, is the surname
      {"VASTRINI Ettore", "Il consigliere VASTRINI e poi Vastrini; Ettore Vastrini.",
       {"VASTRINI", "Vastrini", "Ettore Vastrini"}},
      // a name that is also a common word: only where a context shows a name
      {"Rosa Bianco", "Una rosa bianca e un vestito bianco; Sig.ra Bianco; Ciao Rosa!", {"Bianco", "Rosa"}},
      {"Rosa Bianco", "Colse una rosa bianca. Il fiore bianco.", {}},
  };
  for (const Caso& caso : casi) {
    const std::string testo = std::string(caso.nome) + "\n" + caso.dopo;
    EXPECT_EQ(propagati(testo, caso.nome), caso.attesi) << caso.nome << " / " << caso.dopo;
  }
}

// A form too long for its pattern to compile is not searched; the other forms of the name are.
TEST(Propagazione, FormaTroppoLunga) {
  const std::string cognome = "B" + std::string(40'000, 'b');
  const std::string nome = "Mario " + cognome;
  const std::string testo = nome + "\n" + cognome + "\nMario";
  EXPECT_EQ(propagati(testo, nome), std::vector<std::string>{"Mario"});
}

TEST(Propagazione, MaiuscoleEIngressiVuoti) {
  const std::string testo = "LUCA FERRI\nFERRI\nFerri\nLuca FERRI\nLuca";
  const std::vector<DetectedEntity> in_maiuscolo = {
      persona(testo, "LUCA FERRI", EntityCategory::NomeCompleto)};
  std::vector<std::string> valori;
  for (const DetectedEntity& e : propaga_nomi(testo, in_maiuscolo)) valori.push_back(e.original_value);
  EXPECT_EQ(valori, (std::vector<std::string>{"FERRI", "Ferri", "Luca FERRI", "Luca"}));

  DetectedEntity solo_cognome_maiuscolo = persona(testo, "Luca FERRI", EntityCategory::NomeCompleto);
  valori.clear();
  for (const DetectedEntity& e : propaga_nomi(testo, std::vector{solo_cognome_maiuscolo}))
    valori.push_back(e.original_value);
  EXPECT_EQ(valori, (std::vector<std::string>{"LUCA", "Luca"}));

  EXPECT_TRUE(propaga_nomi(testo, {}).empty());
  EXPECT_TRUE(
      propaga_nomi(testo, std::vector{persona(testo, "LUCA FERRI", EntityCategory::Azienda)}).empty());
  // The name's own span blocks every form that would cover it.
  EXPECT_TRUE(
      propaga_nomi("Mario Rossi", std::vector{persona("Mario Rossi", "Mario Rossi", EntityCategory::Nome)})
          .empty());
}

TEST(Propagazione, PezziDelNome) {
  struct Caso {
    const char* nome;
    std::vector<std::vector<std::string>> pezzi;
  };
  const Caso casi[] = {
      {"Dott.ssa Maria De Santis", {{"Maria"}, {"De", "Santis"}}},
      {"«Avv. Paolo Neri»,", {{"Paolo"}, {"Neri"}}},
      {"Paolo Sig. Neri", {{"Paolo"}, {"Neri"}}},  // "Sig" mid-name is a word, then refused
      {"Giulia van", {{"Giulia"}}},                // a trailing particle is dropped
      {"Ugo Li", {{"Ugo"}}},                       // two letters are too few for a piece
      {"Spett. Ufficio Tecnico", {}},
      {"Maria2 Rossi", {{"Rossi"}}},
      {"D'Angelo Rita", {{"D'Angelo"}, {"Rita"}}},
      // a lowercase particle glued to a surname, but not to a common word
      {"Ettore d'Averlino", {{"Ettore"}, {"d'Averlino"}}},
      {"Anna dell'Ufficio", {{"Anna"}}},
      {"Anna d'", {{"Anna"}}},
  };
  for (const Caso& caso : casi) {
    std::vector<std::vector<std::string>> pezzi;
    for (const Pezzo& pezzo : pezzi_del_nome(caso.nome)) pezzi.push_back(pezzo.parole);
    EXPECT_EQ(pezzi, caso.pezzi) << caso.nome;
  }

  struct Ambiguo {
    std::vector<std::string> parole;
    bool atteso;
  };
  const Ambiguo ambigui[] = {
      {{"Rosa"}, true}, {{"La", "Rosa"}, true}, {{"De", "Rosa"}, false}, {{"Rossi"}, false}, {{}, false},
  };
  for (const Ambiguo& caso : ambigui) EXPECT_EQ(ambiguo_per_elenco(caso.parole), caso.atteso);
}

TEST(Propagazione, CognomeCondivisoEOrdineDegliId) {
  const std::string testo = "Marco Neri, Lucia Neri (Cognome)\nNeri: presente\nLucia";
  std::vector<DetectedEntity> ingresso = {
      persona(testo, "Marco Neri", EntityCategory::NomeCompleto, DetectionSource::PersonalVocabulary),
      persona(testo, "Lucia Neri", EntityCategory::Cognome)};
  const auto forme = forme_dei_nomi(ingresso);
  const auto neri = std::ranges::count_if(
      forme, [](const Forma& f) { return f.parole == std::vector<std::string>{"Neri"}; });
  EXPECT_EQ(neri, 1);
  const auto nuove = propaga_nomi(testo, ingresso);
  ASSERT_EQ(nuove.size(), 2u);
  EXPECT_EQ(nuove[0].original_value, "Neri");
  EXPECT_EQ(nuove[0].source, DetectionSource::PersonalVocabulary);  // from the first name
  EXPECT_EQ(nuove[0].category, EntityCategory::NomeCompleto);
  EXPECT_EQ(nuove[1].original_value, "Lucia");
  EXPECT_EQ(nuove[1].category, EntityCategory::Cognome);
}

// The input in pieces reads as one list wherever it is cut: a name in a later piece gives its
// forms, a finding in any piece blocks its span.
TEST(Propagazione, IngressoAPezzi) {
  const std::string testo = "Marco Neri e Lucia Bianchi.\nNeri, Bianchi: Via Neri 3\nLucia Bianchi firma.";
  std::vector<DetectedEntity> ingresso = {persona(testo, "Marco Neri", EntityCategory::NomeCompleto),
                                          persona(testo, "Lucia Bianchi", EntityCategory::NomeCompleto),
                                          persona(testo, "Via Neri 3", EntityCategory::Indirizzo)};
  const std::vector<DetectedEntity> attese = propaga_nomi(testo, ingresso);
  ASSERT_EQ(trovate(attese), (std::vector<Trovata>{{"Neri", 28, "propagato_2"},
                                                   {"Bianchi", 34, "propagato_1"},
                                                   {"Lucia Bianchi", 54, "propagato_0"}}));
  const std::span<const DetectedEntity> tutte(ingresso);
  for (std::size_t primo = 0; primo <= tutte.size(); ++primo) {
    for (std::size_t secondo = primo; secondo <= tutte.size(); ++secondo) {
      const std::span<const DetectedEntity> pezzi[] = {
          tutte.first(primo), tutte.subspan(primo, secondo - primo), tutte.subspan(secondo)};
      std::vector<DetectedEntity> nuove;
      propaga_nomi(testo, pezzi, [&nuove](DetectedEntity&& nuova) { nuove.push_back(std::move(nuova)); });
      EXPECT_EQ(nuove, attese) << "tagli a " << primo << " e " << secondo;
    }
  }
}

}  // namespace
}  // namespace mirvessa::detection::propagazione
