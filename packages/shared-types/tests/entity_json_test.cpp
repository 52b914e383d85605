/*
 * Checks how a `DetectedEntity` is written to JSON and read back. `esempio()` and `ESEMPIO` are
 * the same finding as a value and as text, and most tests start from one of them and alter it. The
 * direct writer, with its appending and measuring companions, is held to the bytes of the generic
 * tree writer `json::testo_json`. The reader is tested through a table of altered texts, each
 * accepted or refused with a given message.
 */
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared_types/entity.h"

namespace mirvessa {
namespace {

// These are the exact bytes expected, with no spaces and keys in declaration order. A change here
// needs the same change in `esempio()`, and the table below searches this text for its fragments.
constexpr std::string_view ESEMPIO =
    R"({"id":"cf_0","category":"CodiceFiscale","original_value":"RSSMRA85T10A562S","start":0,"end":16,)"
    R"("source":"DeterministicRule","confidence":"High","deterministically_validated":true,)"
    R"("review_status":"Pending","placeholder":null})";

DetectedEntity esempio() {
  return DetectedEntity{"cf_0",
                        EntityCategory::CodiceFiscale,
                        "RSSMRA85T10A562S",
                        0,
                        16,
                        DetectionSource::DeterministicRule,
                        ConfidenceLevel::High,
                        true,
                        ReviewStatus::Pending,
                        std::nullopt};
}

std::expected<DetectedEntity, json::JsonError> leggi(std::string_view testo) {
  return json::leggi_testo<DetectedEntity>(testo);
}

// Replaces the first occurrence only. `testo` is taken by value, so calls can be nested and the
// base stays unchanged. If `da` is absent, the expectation names it before `replace` throws on
// `npos`.
std::string sostituisci(std::string testo, std::string_view da, std::string_view a) {
  const auto pos = testo.find(da);
  EXPECT_NE(pos, std::string::npos) << da;
  return testo.replace(pos, da.size(), a);
}

TEST(EntityJson, ScritturaCompattaInOrdineDiDichiarazione) {
  EXPECT_EQ(scrivi_json(esempio()), ESEMPIO);
  auto letta = leggi(ESEMPIO);
  ASSERT_TRUE(letta) << letta.error().testo();
  EXPECT_EQ(*letta, esempio());

  DetectedEntity citta = esempio();
  citta.original_value = "Città";
  citta.placeholder = "[CITTA_1]";
  const std::string scritto = scrivi_json(citta);
  EXPECT_NE(scritto.find("\"original_value\":\"Città\""), std::string::npos) << scritto;
  EXPECT_NE(scritto.find("\"placeholder\":\"[CITTA_1]\""), std::string::npos);
  auto riletta = leggi(scritto);
  ASSERT_TRUE(riletta);
  EXPECT_EQ(*riletta, citta);
}

// The direct writer against the generic tree, on values holding every byte that needs escaping.
TEST(EntityJson, ScritturaDirettaComeLAlbero) {
  // The fixed seed gives the same sequence on each run, so the `giro` printed by a failure is
  // enough to reproduce it.
  std::mt19937 generatore(11);
  // The NUL needs an explicit length of 1, since a view built from the bare literal would stop at
  // the terminator and be empty.
  const std::string_view pezzi[] = {
      "a",    "\"",   "\\",   "/", "\b", "\f", "\n", "\r",     "\t",     std::string_view("\0", 1),
      "\x01", "\x1f", "\x7f", " ", "à",  "€",  "😀",  "\u2028", "\u00A0", "{}[],:"};
  for (int giro = 0; giro < 500; ++giro) {
    const auto casuale = [&] {
      std::string testo;
      // The length is drawn once, in the initializer: 0 to 11 pieces, so empty strings occur too.
      for (int n = static_cast<int>(generatore() % 12); n > 0; --n)
        testo += pezzi[generatore() % std::size(pezzi)];
      return testo;
    };
    DetectedEntity e = esempio();
    e.id = casuale();
    e.original_value = casuale();
    e.category = static_cast<EntityCategory>(generatore() % NUMERO_CATEGORIE);
    // The generator yields values below 2^32 and at most 999 is added, so `end` never falls below
    // `start`.
    e.start = generatore();
    e.end = e.start + generatore() % 1000;
    e.deterministically_validated = generatore() % 2 == 0;
    if (generatore() % 3 == 0) {
      e.placeholder.reset();
    } else {
      e.placeholder = casuale();
    }
    ASSERT_EQ(scrivi_json(e), json::testo_json(e)) << "giro " << giro;
    // The measure must match the written size exactly, since it comes without the text itself.
    ASSERT_EQ(misura_json(e), scrivi_json(e).size()) << "giro " << giro;
  }
}

// Plain runs of every length up to three blocks of eight bytes, with one byte or character that
// needs care at every place in them: the writer copies plain bytes eight at a time.
TEST(EntityJson, ScritturaDirettaAiBordiDeiBlocchi) {
  const std::string_view speciali[] = {"\"", "\\", "\n", std::string_view("\0", 1), "\x1f", "\x7f",
                                       "à",  "€",  "😀"};
  for (std::size_t lunghezza = 0; lunghezza <= 24; ++lunghezza) {
    // The literal is exactly 24 characters long, so `substr` really gives each length up to the
    // last.
    const std::string piano = std::string("Mario Rossi, via Roma 1/").substr(0, lunghezza);
    std::vector<std::string> valori = {piano};
    for (const std::string_view speciale : speciali) {
      // `<=` also puts the special piece after the last character. At length 24 that makes 25
      // places for each of 9 pieces, plus the plain text: 226 values.
      for (std::size_t posto = 0; posto <= lunghezza; ++posto) {
        valori.push_back(piano.substr(0, posto) + std::string(speciale) + piano.substr(posto));
      }
    }
    for (const std::string& valore : valori) {
      DetectedEntity e = esempio();
      // The same value goes in both fields, so the optional string is written under the same
      // conditions as the required one.
      e.original_value = valore;
      e.placeholder = valore;
      const std::string atteso = json::testo_json(e);
      ASSERT_EQ(scrivi_json(e), atteso) << valore;
      // Starting from a non-empty string shows that `accoda_json` appends and leaves what is
      // already there.
      std::string accodato = "{}\n";
      accoda_json(accodato, e);
      ASSERT_EQ(accodato, "{}\n" + atteso) << valore;
      ASSERT_EQ(misura_json(e), atteso.size()) << valore;
      // `spazio_json` only has to be an upper bound, unlike `misura_json`, which must be exact.
      ASSERT_GE(spazio_json(e), atteso.size()) << valore;
    }
  }
  // A string that is not UTF-8 has no size: the writer of many findings leaves it to the tree's.
  DetectedEntity guasto = esempio();
  // 0xC3 opens a two-byte sequence, but `(` is not a continuation byte.
  guasto.placeholder = "\xC3(";
  EXPECT_FALSE(misura_json(guasto));
}

TEST(EntityJson, TabellaDiLettura) {
  struct Caso {
    std::string testo;
    std::string errore_atteso;  // empty: accepted
  };
  const std::string base(ESEMPIO);
  // Offsets must be written as integers, so 1.0 and 1e3 fail although they are whole. With
  // `source` and `review_status` both removed, the error names the one declared first. The array
  // form needs all ten values, while an object may leave out `placeholder`. Unknown keys are
  // skipped even when repeated, whereas a repeated known key is an error. A category may also be
  // an object with the variant's name as key and `null` as value.
  const Caso casi[] = {
      {sostituisci(base, "\"CodiceFiscale\"", "\"codicefiscale\""),
       "unknown variant `codicefiscale`, expected one of `Nome`"},
      {sostituisci(base, "\"start\":0", "\"start\":-1"), "invalid value: integer, expected u64"},
      {sostituisci(base, "\"start\":0", "\"start\":1.0"), "invalid type: floating point, expected u64"},
      {sostituisci(base, "\"start\":0", "\"start\":1e3"), "invalid type: floating point, expected u64"},
      {sostituisci(base, "\"deterministically_validated\":true", "\"deterministically_validated\":1"),
       "invalid type: integer, expected a boolean"},
      {sostituisci(base, "{\"id\":\"cf_0\",", "{\"id\":\"cf_0\",\"id\":\"cf_1\","), "duplicate field `id`"},
      {sostituisci(sostituisci(base, "\"source\":\"DeterministicRule\",", ""),
                   "\"review_status\":\"Pending\",", ""),
       "missing field `source`"},
      {R"(["cf_0","CodiceFiscale","RSSMRA85T10A562S",0,16,"DeterministicRule","High",true,"Pending"])",
       "invalid length 9, expected struct DetectedEntity with 10 elements"},
      {R"(["cf_0","CodiceFiscale","RSSMRA85T10A562S",0,16,"DeterministicRule","High",true,"Pending",null,1])",
       "invalid length 11, expected struct DetectedEntity with 10 elements"},
      {"\"cf_0\"", "invalid type: string, expected struct DetectedEntity"},
      {sostituisci(base, "\"category\":\"CodiceFiscale\"", "\"category\":{\"CodiceFiscale\":1}"),
       "invalid type: integer, expected unit variant"},
      {sostituisci(base, "\"category\":\"CodiceFiscale\"", "\"category\":{}"), "invalid type: map"},
      {sostituisci(base, "\"CodiceFiscale\"", "{\"CodiceFiscale\":null}"), ""},
      {sostituisci(base, "{\"id\"", "{\"colore\":\"rosso\",\"colore\":1,\"id\""), ""},
      {sostituisci(base, ",\"placeholder\":null", ""), ""},
      {R"(["cf_0","CodiceFiscale","RSSMRA85T10A562S",0,16,"DeterministicRule","High",true,"Pending",null])",
       ""},
      {sostituisci(base, "\"start\":0", "\"start\":18446744073709551615"), ""},
  };
  for (const Caso& caso : casi) {
    auto letta = leggi(caso.testo);
    if (caso.errore_atteso.empty()) {
      ASSERT_TRUE(letta) << caso.testo << " -> " << letta.error().testo();
      // No accepted case changes the category or sets a placeholder, so these two checks hold for
      // all of them.
      EXPECT_EQ(letta->category, EntityCategory::CodiceFiscale);
      EXPECT_FALSE(letta->placeholder.has_value());
    } else {
      ASSERT_FALSE(letta) << caso.testo;
      EXPECT_NE(letta.error().testo().find(caso.errore_atteso), std::string::npos) << letta.error().testo();
      EXPECT_NE(letta.error().testo().find(" at line 1 column "), std::string::npos) << letta.error().testo();
    }
  }
}

TEST(EntityJson, ErroreDiSintassiNonCitaIlTesto) {
  // Sixty characters end two letters into `original_value`, which leaves its string open.
  const std::string troncato(ESEMPIO.substr(0, 60));
  auto letta = leggi(troncato);
  ASSERT_FALSE(letta);
  EXPECT_EQ(letta.error().testo().find("RSSMRA85T10A562S"), std::string::npos) << letta.error().testo();
  EXPECT_NE(letta.error().testo().find("line 1 column"), std::string::npos);
}

TEST(EntityJson, VariantiEEtichette) {
  // Labels are shared between categories, so a label alone does not tell which category it came
  // from.
  EXPECT_EQ(placeholder_label(EntityCategory::Pec), "EMAIL");
  EXPECT_EQ(placeholder_label(EntityCategory::Fax), "TELEFONO");
  // Pins the numeric position: a category inserted before this one would shift it.
  EXPECT_EQ(static_cast<int>(EntityCategory::CondannaPenale), 76);
  ASSERT_EQ(nomi_categorie().size(), NUMERO_CATEGORIE);
  // Casting the index relies on the categories being numbered from zero without gaps. The round
  // trip shows that each one has a name of its own that reads back to the same number.
  for (std::size_t i = 0; i < NUMERO_CATEGORIE; ++i) {
    DetectedEntity e = esempio();
    e.category = static_cast<EntityCategory>(i);
    auto letta = leggi(scrivi_json(e));
    ASSERT_TRUE(letta) << i;
    EXPECT_EQ(static_cast<std::size_t>(letta->category), i);
  }
  auto sola = json::leggi_testo<EntityCategory>("\"Nazionalita\"");
  ASSERT_TRUE(sola);
  EXPECT_EQ(*sola, EntityCategory::Nazionalita);
}

TEST(EntityJson, ListaVuota) {
  EXPECT_EQ(json::testo_json(std::vector<DetectedEntity>{}), "[]");
  // Spaces inside the brackets must not count as an element.
  auto valore = json::analizza(" [ ] ");
  ASSERT_TRUE(valore);
  auto lista = json::leggi<std::vector<DetectedEntity>>(*valore);
  ASSERT_TRUE(lista);
  EXPECT_TRUE(lista->empty());
}

}  // namespace
}  // namespace mirvessa
