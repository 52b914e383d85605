/*
 * Tests dictionaries from JSON source to scan result. Small helpers build sources, compiled
 * dictionaries and sets, and throw when the setup itself fails, so that a broken fixture does not
 * pass for a failed expectation. Table-driven cases then cover which JSON is accepted, the exact
 * error messages, offsets and ids of matches, and which of several overlapping matches is kept.
 */
#include "dictionaries/dizionario.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

namespace mirvessa::dictionaries {
namespace {

// A short form of a pattern source. The defaults let a case name only what it is about; the
// default category must exist in the taxonomy, or compilato throws.
struct Modello {
  std::string id;
  std::string regex;
  std::string confidence = "Medium";
  std::string category = "NumeroPratica";
};

// Goes through from_source, so no JSON is involved, and throws with the error's own message if a
// pattern does not compile.
Dictionary compilato(std::string id, const std::vector<Modello>& modelli) {
  DictionarySource sorgente;
  sorgente.id = std::move(id);
  sorgente.name = "Nome";
  sorgente.version = "1";
  sorgente.language = "it";
  for (const Modello& m : modelli)
    sorgente.patterns.push_back({m.id, "etichetta", m.category, m.regex, m.confidence, {}});
  auto dizionario = Dictionary::from_source(std::move(sorgente));
  if (!dizionario) throw std::runtime_error(dizionario.error().testo());
  return std::move(*dizionario);
}

// A source with one pattern whose members are spliced in as JSON text.
std::string sorgente_json(std::string_view pattern, std::string_view altro = "") {
  // Doubled braces are literal ones for fmt, so "{{{}}}" puts the pattern's members between one
  // pair of braces. `altro` follows the closing bracket of the patterns directly and must
  // therefore begin with its own comma.
  return fmt::format(R"({{"id":"d","name":"N","version":"1","language":"it","description":"x",)"
                     R"("patterns":[{{{}}}]{}}})",
                     pattern, altro);
}

constexpr std::string_view PATTERN =
    R"("id":"p","label":"L","category":"Nome","regex":"abc","confidence":"High")";

// Pins how strict the reader is. Unknown keys are ignored and arrays may replace objects, with the
// members in order and trailing optional lists left out. A missing required member, a null list, a
// repeated key, a surplus array element, a negative or fractional window, or text after the
// document makes the whole source fail.
TEST(Dictionary, LetturaDelleSorgenti) {
  struct Caso {
    std::string testo;
    bool letto;
  };
  const Caso casi[] = {
      {sorgente_json(PATTERN), true},
      // Unknown keys at every level, cues with any category, arrays in place of objects.
      {sorgente_json(
           std::string(PATTERN) + R"(,"extra":{"x":null},"examples":["abc"])",
           R"(,"context_cues":[{"phrase":"rif","category":"qualsiasi","window":18446744073709551615,"k":1},)"
           R"(["rif","x",0]],"altro":[1])"),
       true},
      {R"(["d","N","1","it","x",[["p","L","Nome","abc","High"]]])", true},
      {R"(["d","N","1","it","x",[["p","L","Nome","abc","High",[]]],[]])", true},
      {R"(["d","N","1","it","x",[],[],1])", false},
      {R"(["d","N","1","it","x"])", false},
      {sorgente_json(PATTERN, R"(,"context_cues":null)"), false},
      {sorgente_json(std::string(PATTERN) + R"(,"examples":null)"), false},
      {sorgente_json(R"("id":"p","label":"L","category":"Nome","regex":"abc","confidence":2)"), false},
      {sorgente_json(PATTERN, R"(,"context_cues":[{"phrase":"a","category":"b","window":-1}])"), false},
      {sorgente_json(PATTERN, R"(,"context_cues":[{"phrase":"a","category":"b","window":1.5}])"), false},
      {sorgente_json(PATTERN, R"(,"id":"e")"), false},
      {sorgente_json(R"("id":"p","label":"L","category":"Nome","regex":"abc")"), false},
      {R"({"id":"d","name":"N","version":"1","language":"it","patterns":[]})", false},
      {sorgente_json(PATTERN) + " x", false},
  };
  for (const Caso& caso : casi) {
    const auto dizionario = Dictionary::from_json(caso.testo);
    EXPECT_EQ(dizionario.has_value(), caso.letto) << caso.testo;
    if (!dizionario) {
      // A wrong shape and broken syntax must give the same kind of error, with the placeholder in
      // place of the id.
      EXPECT_EQ(dizionario.error().tipo(), DictionaryError::Tipo::JsonNonValido);
      EXPECT_TRUE(
          dizionario.error().testo().starts_with("dizionario '(sconosciuto)': JSON non valido \u2014 "))
          << dizionario.error().testo();
    }
  }
  // Reads the second case again by its index, so a case added before it would break these checks.
  const auto con_cue = Dictionary::from_json(casi[1].testo);
  ASSERT_TRUE(con_cue);
  ASSERT_EQ(con_cue->context_cues.size(), 2u);
  // The largest 64-bit value must survive exactly; a detour through double would round it.
  EXPECT_EQ(con_cue->context_cues[0].window, 18446744073709551615u);
  // The second cue was written as an array, so its first element must land in `phrase`.
  EXPECT_EQ(con_cue->context_cues[1].phrase, "rif");
}

// Checks that errors name the dictionary and the pattern at fault, and that category names are
// compared without trimming or case folding.
TEST(Dictionary, ErroriDiCompilazione) {
  struct Caso {
    std::string pattern;
    std::string atteso;  // the whole text, or its start when it ends with "—"
  };
  const Caso casi[] = {
      {R"("id":"p","label":"L","category":"nome","regex":"abc","confidence":"High")",
       "dizionario 'd', pattern 'p': la categoria 'nome' non esiste nella tassonomia"},
      // The category is checked before the expression.
      {R"("id":"p","label":"L","category":"Eta ","regex":"(","confidence":"High")",
       "dizionario 'd', pattern 'p': la categoria 'Eta ' non esiste nella tassonomia"},
      {R"("id":"q","label":"L","category":"Eta","regex":"a(b","confidence":"High")",
       "dizionario 'd', pattern 'q': regex non compilabile \u2014"},
      // A program beyond the engine's memory budget.
      {R"("id":"r","label":"L","category":"Eta","regex":"\\p{L}{1000}","confidence":"High")",
       "dizionario 'd', pattern 'r': regex non compilabile \u2014 pattern too large - compile failed"},
  };
  for (const Caso& caso : casi) {
    const auto dizionario = Dictionary::from_json(sorgente_json(caso.pattern));
    ASSERT_FALSE(dizionario) << caso.pattern;
    const std::string testo = dizionario.error().testo();
    // An expected text ending in the dash leaves the engine's own wording open: the message must
    // only go on with a space and at least one more character.
    if (caso.atteso.ends_with("\u2014")) {
      EXPECT_EQ(dizionario.error().tipo(), DictionaryError::Tipo::RegexNonCompilabile);
      EXPECT_TRUE(testo.starts_with(caso.atteso + " ") && testo.size() > caso.atteso.size() + 1) << testo;
    } else {
      EXPECT_EQ(testo, caso.atteso);
    }
  }
}

// Compiles one pattern per category and converts the results back to names, which shows that list
// positions and enum values agree over the whole taxonomy.
TEST(Dictionary, CategorieEConfidenze) {
  std::vector<Modello> modelli;
  for (const std::string_view nome : nomi_categorie())
    modelli.push_back({std::string(nome), "x", "High", std::string(nome)});
  const Dictionary tutte = compilato("d", modelli);
  ASSERT_EQ(tutte.patterns.size(), nomi_categorie().size());
  for (std::size_t i = 0; i < tutte.patterns.size(); ++i)
    EXPECT_EQ(nome_variante(tutte.patterns[i].category), nomi_categorie()[i]);

  // Only the exact spellings count; "low", "HIGH" and the empty text fall back to Medium instead
  // of failing.
  const std::tuple<std::string, ConfidenceLevel> confidenze[] = {
      {"Low", ConfidenceLevel::Low},       {"High", ConfidenceLevel::High},
      {"Medium", ConfidenceLevel::Medium}, {"low", ConfidenceLevel::Medium},
      {"HIGH", ConfidenceLevel::Medium},   {"", ConfidenceLevel::Medium}};
  for (const auto& [testo, attesa] : confidenze)
    EXPECT_EQ(compilato("d", {{"p", "x", testo}}).patterns[0].confidence, attesa) << testo;
}

// Reduces the scan result to id, start, end and value, so that a whole result can be compared in
// one expectation.
std::vector<std::tuple<std::string, std::size_t, std::size_t, std::string>> trovate(
    const DictionarySet& insieme, std::string_view testo) {
  std::vector<std::tuple<std::string, std::size_t, std::size_t, std::string>> risultato;
  for (const DetectedEntity& e : insieme.scan(testo))
    risultato.emplace_back(e.id, e.start, e.end, e.original_value);
  return risultato;
}

DictionarySet insieme_di(std::vector<Dictionary> dizionari) {
  DictionarySet insieme;
  for (Dictionary& dizionario : dizionari) {
    // A repeated id is a mistake in the test itself, so it ends the test instead of giving a
    // smaller set.
    if (!insieme.aggiungi(std::move(dizionario))) throw std::runtime_error("doppione");
  }
  return insieme;
}

// Adding "b" before "a" shows that the order comes from the ids and not from the calls.
TEST(DictionarySet, OrdineEDoppioni) {
  DictionarySet insieme;
  ASSERT_TRUE(insieme.aggiungi(compilato("b", {})));
  ASSERT_TRUE(insieme.aggiungi(compilato("a", {})));
  EXPECT_EQ(insieme.ids(), (std::vector<std::string_view>{"a", "b"}));
  // Only the id decides: this dictionary has a pattern and the stored one has none, yet it is
  // refused, and the list of ids stays unchanged.
  const auto doppione = insieme.aggiungi(compilato("a", {{"p", "x"}}));
  ASSERT_FALSE(doppione);
  EXPECT_EQ(doppione.error().testo(), "il dizionario 'a' è stato caricato due volte");
  EXPECT_EQ(insieme.ids(), (std::vector<std::string_view>{"a", "b"}));
  EXPECT_TRUE(DictionarySet().ids().empty());
  EXPECT_TRUE(DictionarySet().scan("abc").empty());
}

// Offsets are in bytes of the input. In "Rif. .... 12345" the leaders shrink to one space for the
// search, yet the group must come back as [10, 15) and the whole match as [0, 15). "città" ends at
// 6 because "à" takes two bytes. In "a 12 x3" the group is missing from the first match, which is
// reported whole, and present in the second, where only "x" counts.
TEST(DictionarySet, ScanMaiuscoleGruppiETolleranza) {
  using Trovate = std::vector<std::tuple<std::string, std::size_t, std::size_t, std::string>>;
  struct Caso {
    std::string regex;
    std::string testo;
    Trovate attese;
  };
  const Caso casi[] = {
      {R"(Rif\. (\d+))", "Rif. .... 12345", {{"dict_d_p_0_0", 10, 15, "12345"}}},
      {R"(Rif\. \d+)", "Rif. .... 12345", {{"dict_d_p_0_0", 0, 15, "Rif. .... 12345"}}},
      {R"((x)?\d+)", "a 12 x3", {{"dict_d_p_0_0", 2, 4, "12"}, {"dict_d_p_0_1", 5, 6, "x"}}},
      {"abc", "ABC abc", {{"dict_d_p_0_0", 0, 3, "ABC"}, {"dict_d_p_0_1", 4, 7, "abc"}}},
      {"(?-i)ABC", "abc ABC", {{"dict_d_p_0_0", 4, 7, "ABC"}}},
      {"(?i)abc", "xABC", {{"dict_d_p_0_0", 1, 4, "ABC"}}},
      {R"(\p{L}+à)", "città", {{"dict_d_p_0_0", 0, 6, "città"}}},
      // Empty matches: none where the previous match ended.
      {"x*", "axx", {{"dict_d_p_0_0", 0, 0, ""}, {"dict_d_p_0_1", 1, 3, "xx"}}},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(trovate(insieme_di({compilato("d", {{"p", caso.regex}})}), caso.testo), caso.attese)
        << caso.regex;
  }
  // Checks the fields that the tuples above leave out, including that a match starts as pending,
  // not validated and without a placeholder.
  const DictionarySet insieme = insieme_di({compilato("d", {{"p", "abc", "High", "Farmaco"}})});
  const std::vector<DetectedEntity> una = insieme.scan("abc");
  ASSERT_EQ(una.size(), 1u);
  EXPECT_EQ(una[0].category, EntityCategory::Farmaco);
  EXPECT_EQ(una[0].source, DetectionSource::Dictionary);
  EXPECT_EQ(una[0].confidence, ConfidenceLevel::High);
  EXPECT_EQ(una[0].review_status, ReviewStatus::Pending);
  EXPECT_FALSE(una[0].deterministically_validated);
  EXPECT_FALSE(una[0].placeholder);
}

// All cases scan "aaaaabbbbb". With equal confidence, "a{2}b{5}" at [3, 10) beats "a{5}" at [0, 5)
// because 7 bytes are more than 5; with High against Medium, the 5 bytes of "a{5}" beat the 10 of
// "a{5}b{5}". A loser is dropped entirely, so what it covered outside the winner stays unreported.
TEST(DictionarySet, SovrapposizioniTraPatternEDizionari) {
  using Span = std::vector<std::pair<std::size_t, std::size_t>>;
  struct Caso {
    const char* descrizione;
    std::vector<std::vector<Modello>> dizionari;  // named x, y, ...
    Span attesi;
    // Tells which candidate won when the span alone cannot, as with the same span in two
    // dictionaries.
    std::string primo_id;
  };
  const Caso casi[] = {
      {"la confidenza prima della lunghezza",
       {{{"alto", "a{5}", "High"}, {"medio", "a{5}b{5}", "Medium"}}},
       {{0, 5}},
       "dict_x_alto_0_0"},
      {"a parità di confidenza il più lungo",
       {{{"corto", "a{5}"}, {"lungo", "a{2}b{5}"}}},
       {{3, 10}},
       "dict_x_lungo_1_0"},
      {"span che si toccano restano entrambi",
       {{{"a", "a{5}"}, {"b", "b{4}"}}},
       {{0, 5}, {5, 9}},
       "dict_x_a_0_0"},
      {"lo stesso span in due dizionari, l'id minore",
       {{{"p", "a{5}"}}, {{"p", "a{5}"}}},
       {{0, 5}},
       "dict_x_p_0_0"},
  };
  for (const Caso& caso : casi) {
    std::vector<Dictionary> dizionari;
    // The dictionaries are named "x", "y" and so on by position, which fixes the ids and with them
    // the winner of a tie.
    for (std::size_t i = 0; i < caso.dizionari.size(); ++i)
      dizionari.push_back(compilato(std::string(1, static_cast<char>('x' + i)), caso.dizionari[i]));
    const std::vector<DetectedEntity> risultato = insieme_di(std::move(dizionari)).scan("aaaaabbbbb");
    Span ottenuti;
    for (const DetectedEntity& e : risultato) ottenuti.emplace_back(e.start, e.end);
    EXPECT_EQ(ottenuti, caso.attesi) << caso.descrizione;
    // An empty result has already failed the comparison above; the guard only keeps the test from
    // reading a missing element.
    if (!risultato.empty()) {
      EXPECT_EQ(risultato[0].id, caso.primo_id) << caso.descrizione;
    }
  }
}

TEST(DictionaryInfo, Json) {
  // Initialised by position, so the declared order of the members matters here, just as the
  // expected text fixes the order of the keys and the compact form without blanks.
  const DictionaryInfo informazioni{"d", "Prova", "1", "", "it", 3, true};
  EXPECT_EQ(
      json::testo_json(informazioni),
      R"({"id":"d","name":"Prova","version":"1","description":"","language":"it","pattern_count":3,"enabled":true})");
}

}  // namespace
}  // namespace mirvessa::dictionaries
