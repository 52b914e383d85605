#include "detection/ner_provider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "riconoscitore_finto.h"

namespace mirvessa::detection {
namespace {

using namespace std::chrono_literals;
using namespace prova;

struct Attesa {
  std::string id;
  EntityCategory categoria;
  std::string valore;
  std::size_t inizio;
  std::size_t fine;
};

void verifica(const RisultatoNer& trovate, const std::vector<Attesa>& attese) {
  ASSERT_TRUE(trovate.has_value()) << trovate.error().debug();
  ASSERT_EQ(trovate->size(), attese.size());
  for (std::size_t i = 0; i < attese.size(); ++i) {
    const DetectedEntity& e = (*trovate)[i];
    EXPECT_EQ(e.id, attese[i].id);
    EXPECT_EQ(e.category, attese[i].categoria);
    EXPECT_EQ(e.original_value, attese[i].valore);
    EXPECT_EQ(e.start, attese[i].inizio);
    EXPECT_EQ(e.end, attese[i].fine);
    EXPECT_EQ(e.source, DetectionSource::GenericNer);
    EXPECT_EQ(e.confidence, ConfidenceLevel::Medium);
  }
}

SpacySidecarProvider fornitore(bool con_sessione, std::chrono::nanoseconds limite = 10s) {
  auto sessione = con_sessione
                      ? std::make_shared<SessioneNer>(PYTHON, SCRIPT_FINTO, "xx_ent_wiki_sm", limite, 10s)
                      : nullptr;
  return SpacySidecarProvider(PYTHON, SCRIPT_FINTO, "xx_ent_wiki_sm", "MIT", true, sessione, limite);
}

TEST(SpacySidecarProvider, SenzaMaiuscoleUnaSolaPassata) {
  RiconoscitoreFinto finto;
  const SpacySidecarProvider provider = fornitore(true);
  verifica(provider.detect("Lucia Ferrari abita a Roma"),
           {{"ner_PERSONA_0", EntityCategory::NomeCompleto, "Lucia Ferrari", 0, 13},
            {"ner_CITTA_1", EntityCategory::Citta, "Roma", 22, 26}});
  EXPECT_EQ(finto.richieste(), 1u);
}

// With and without a session: the same two passes, through one process or one per pass.
TEST(SpacySidecarProvider, SecondaPassataSulleMaiuscole) {
  for (const bool con_sessione : {true, false}) {
    RiconoscitoreFinto finto;
    const SpacySidecarProvider provider = fornitore(con_sessione);
    verifica(provider.detect("LUCIA FERRARI abita a Roma"),
             {{"ner_maiuscolo_0", EntityCategory::NomeCompleto, "LUCIA FERRARI", 0, 13},
              {"ner_maiuscolo_1", EntityCategory::Citta, "Roma", 22, 26}});
    // A surname first in capitals is read in the rewritten copy and kept whole; another mix of
    // capitals in the input is no name, whatever the rewritten copy looks like.
    verifica(provider.detect("FERRARI Lucia abita a Roma"),
             {{"ner_maiuscolo_0", EntityCategory::NomeCompleto, "FERRARI Lucia", 0, 13},
              {"ner_maiuscolo_1", EntityCategory::Citta, "Roma", 22, 26}});
    verifica(provider.detect("Lucia FERRARI abita a Roma"),
             {{"ner_maiuscolo_1", EntityCategory::Citta, "Roma", 22, 26}});
    EXPECT_EQ(finto.richieste(), 6u);
    EXPECT_EQ(finto.avvii().size(), con_sessione ? 1u : 6u);
  }
}

TEST(SpacySidecarProvider, ErroreDellaSecondaPassata) {
  RiconoscitoreFinto finto("lento_dal_secondo", "3");
  const SpacySidecarProvider provider = fornitore(true, 500ms);
  const RisultatoNer trovate = provider.detect("LUCIA FERRARI abita a Roma");
  ASSERT_FALSE(trovate.has_value());
  EXPECT_EQ(trovate.error(), DetectionError::timeout());
}

TEST(SpacySidecarProvider, DisponibileSeLInterpreteEsiste) {
  EXPECT_TRUE(fornitore(false).is_available());
  const SpacySidecarProvider mancante("/percorso/inesistente", SCRIPT_FINTO, "it_core_news_sm",
                                      "CC BY-NC-SA 3.0", false, nullptr);
  EXPECT_FALSE(mancante.is_available());
  EXPECT_EQ(mancante.model_id(), "it_core_news_sm");
  EXPECT_EQ(mancante.license(), "CC BY-NC-SA 3.0");
  EXPECT_FALSE(mancante.is_distributable());
}

TEST(NullNerProvider, NonTrovaNulla) {
  const NullNerProvider provider;
  EXPECT_EQ(provider.model_id(), "none");
  EXPECT_EQ(provider.license(), "n/a");
  EXPECT_TRUE(provider.is_distributable());
  EXPECT_FALSE(provider.is_available());
  const RisultatoNer trovate = provider.detect("Lucia Ferrari abita a Roma");
  ASSERT_TRUE(trovate.has_value());
  EXPECT_TRUE(trovate->empty());
}

}  // namespace
}  // namespace mirvessa::detection
