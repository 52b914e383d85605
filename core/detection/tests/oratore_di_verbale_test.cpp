#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "detection/generic_ner.h"

namespace mirvessa::detection {
namespace {

// A lone surname in capitals is kept only where a record of a debate puts its speaker.
TEST(ConvertiEntita, OratoreInMaiuscoloDiUnVerbale) {
  struct Caso {
    std::string_view testo;
    std::string_view persona;
    bool tenuta;
  };
  const Caso casi[] = {
      {"ZANDOLFI. Chiedo di parlare.", "ZANDOLFI", true},
      {"Ne ha facoltà. ZANDOLFI. Io vorrei domandare.", "ZANDOLFI", true},
      {"Si passi al voto.\nBRUVETTI (Misto). Grazie, signor Presidente.", "BRUVETTI", true},
      // No sentence opens before it, or no sentence follows it: a heading or an acronym.
      {"Parla il collega ZANDOLFI. Poi si vota.", "ZANDOLFI", false},
      {"ZANDOLFI ha chiesto di parlare.", "ZANDOLFI", false},
      {"Fine. ZANDOLFI.", "ZANDOLFI", false},
      {"ZANDOLFI. chiedo di parlare.", "ZANDOLFI", false},
      // Too short for a surname in capitals.
      {"Fine. ZAN. Chiedo di parlare.", "ZAN", false},
  };
  for (const Caso& caso : casi) {
    const std::size_t inizio = caso.testo.find(caso.persona);
    const GenericNerEntity entita{std::string(caso.persona), "PER", static_cast<std::int64_t>(inizio),
                                  static_cast<std::int64_t>(inizio + caso.persona.size())};
    const std::vector<DetectedEntity> trovate = converti_entita(std::span(&entita, 1), caso.testo);
    ASSERT_EQ(trovate.size(), caso.tenuta ? 1u : 0u) << caso.testo;
    if (!caso.tenuta) continue;
    EXPECT_EQ(trovate[0].original_value, caso.persona);
    EXPECT_EQ(trovate[0].category, EntityCategory::NomeCompleto);
    EXPECT_EQ(trovate[0].end, inizio + caso.persona.size());
  }
  // Without the request's text the shape alone decides, as before.
  const GenericNerEntity sola{"ZANDOLFI", "PER", 0, 8};
  EXPECT_TRUE(converti_entita(std::span(&sola, 1)).empty());
}

}  // namespace
}  // namespace mirvessa::detection
