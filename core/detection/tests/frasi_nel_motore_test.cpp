// The two phrase recognisers (special categories, particular and health data) on long prose, at
// the computation limit and inside the engine, where they are cut at the identifiers found first.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "detection/detection.h"
#include "detection/rules/categorie_art9.h"
#include "rules/dati_particolari.h"
#include "verifica_trovate.h"

namespace mirvessa::detection::rules {
namespace {

RisultatoRegola categorie_speciali(std::string_view testo) {
  return categorie_art9::find_categorie_art9(testo, {});
}

struct Riconoscitore {
  const char* nome;
  RisultatoRegola (*trova)(std::string_view);
  std::string_view con_un_dato;
};

const Riconoscitore RICONOSCITORI[] = {
    {"categorie speciali", categorie_speciali, "condannato per furto aggravato"},
    {"dati particolari", dati_particolari::find_dati_particolari, "Diagnosi: asma"},
};

std::string prosa_lunga(std::size_t byte_minimi) {
  std::ifstream file(std::string(MIRVESSA_TEST_DATA_DIR) + "/prosa_lunga.txt");
  std::stringstream letto;
  letto << file.rdbuf();
  const std::string paragrafi = letto.str();
  EXPECT_FALSE(paragrafi.empty());
  std::string testo;
  while (testo.size() < byte_minimi && !paragrafi.empty()) testo += paragrafi;
  return testo;
}

TEST(FrasiNelMotore, ProsaLungaNonSuperaILimiti) {
  // Prose with cue words whose lazy repetitions never complete keeps every search in its limits.
  const std::string testo = prosa_lunga(400'000);
  for (const Riconoscitore& r : RICONOSCITORI) {
    const RisultatoRegola trovate = r.trova(testo);
    ASSERT_TRUE(trovate.has_value()) << r.nome << ": " << trovate.error().testo();
  }
}

TEST(FrasiNelMotore, IlLimiteDiCalcoloArrivaAlChiamante) {
  for (const Riconoscitore& r : RICONOSCITORI) {
    pattern::imposta_limiti_per_test(1, 1);
    const RisultatoRegola trovate = r.trova(r.con_un_dato);
    pattern::imposta_limiti_per_test(0, 0);
    ASSERT_FALSE(trovate.has_value()) << r.nome;
    EXPECT_EQ(trovate.error().tipo(), pattern::PatternError::Tipo::LimiteSuperato) << r.nome;
  }
}

TEST(FrasiNelMotore, TagliateAgliIdentificativiTrovatiPrima) {
  struct Caso {
    std::string_view testo;
    std::vector<std::pair<EntityCategory, std::string>> attesi;
  };
  const Caso casi[] = {
      {"Religione: cattolica mario@esempio.it praticante",
       {{EntityCategory::ConvinzioneReligiosa, "cattolica"},
        {EntityCategory::Email, "mario@esempio.it"},
        {EntityCategory::ConvinzioneReligiosa, "praticante"}}},
      {"Diagnosi: asma, medico 333 1234567 reperibile",
       {{EntityCategory::Diagnosi, "asma, medico"},
        {EntityCategory::Telefono, "333 1234567"},
        {EntityCategory::Diagnosi, "reperibile"}}},
  };
  for (const Caso& caso : casi) {
    const RisultatoRegola trovate = scan_deterministic(caso.testo);
    ASSERT_TRUE(trovate.has_value()) << caso.testo;
    EXPECT_EQ(prova::categorie_e_valori(*trovate), caso.attesi) << caso.testo;
  }
}

// What a person sees in the engine's findings: a heading, a header row or a key is no datum while
// the values under and after it are; a phrase that a line break wraps is one finding.
TEST(FrasiNelMotore, IntestazioniEFrasiAccapo) {
  struct Caso {
    std::string_view testo;
    std::vector<std::pair<EntityCategory, std::string>> attesi;
  };
  const Caso casi[] = {
      {"CERTIFICATO MEDICO\n\nSi certifica che il paziente è affetto da asma\nbronchiale e necessita di "
       "riposo.\n",
       {{EntityCategory::Patologia, "affetto da asma\nbronchiale e necessita di riposo"}}},
      {"Diagnosi: sclerosi multipla\nTerapia\ninterferone beta 44 mcg\n",
       {{EntityCategory::Diagnosi, "sclerosi multipla"},
        {EntityCategory::Trattamento, "interferone beta 44 mcg"}}},
      {"Reparto\tDiagnosi\tTerapia\nPneumologia\tasma bronchiale\tsalbutamolo 100 mcg\n",
       {{EntityCategory::Patologia, "asma bronchiale\tsalbutamolo 100 mcg"}}},
      {"Paziente;Diagnosi;Terapia\nRossi;asma;ventolin\n", {{EntityCategory::Patologia, "asma"}}},
  };
  for (const Caso& caso : casi) {
    const RisultatoRegola trovate = scan_deterministic(caso.testo);
    ASSERT_TRUE(trovate.has_value()) << caso.testo;
    EXPECT_EQ(prova::categorie_e_valori(*trovate), caso.attesi) << caso.testo;
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules
