/*
 * Pins how raw recogniser entities become findings, and the text rules that conversion leans on. A
 * table of inputs goes through converti_entita, which drops an entity or cuts it to its leading
 * part; taglia_al_nome and e_una_forma_di_nome are then checked alone on names, with numero_romano
 * for the numbers that follow them. The rewriting of capitals, the list of structure words and the
 * debug form of errors have their own tests. Lengths and positions are in bytes, so an accented
 * letter such as "ò" counts for two. The tests share no state and can run in any order.
 */
#include "detection/generic_ner.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "detection/detection_error.h"
#include "detection/maiuscolo.h"

namespace mirvessa::detection {
namespace {

// Builds the finding a test expects. Source, confidence, validation flag and review status are the
// same for each recogniser finding, so they are fixed here; a change to those defaults in the
// conversion shows up as a mismatch of the whole record.
DetectedEntity trovata_ner(std::string id, EntityCategory categoria, std::string valore, std::size_t inizio,
                           std::size_t fine) {
  DetectedEntity e;
  e.id = std::move(id);
  e.category = categoria;
  e.original_value = std::move(valore);
  e.start = inizio;
  e.end = fine;
  e.source = DetectionSource::GenericNer;
  e.confidence = ConfidenceLevel::Medium;
  e.deterministically_validated = false;
  e.review_status = ReviewStatus::Pending;
  return e;
}

// The number in an id counts findings kept, not entities read: "X" is dropped for its label, so
// "Roma", third in the input, gets 1. The person is cut at the comma, and its end moves with it
// from 26 to 13.
TEST(ConvertiEntita, TagliaLaPersonaENumeraSoloLeTrovate) {
  const std::vector<GenericNerEntity> entita = {
      {"Lucia Ferrari, nata a Roma", "PER", 0, 26},
      {"X", "MISC", 0, 1},
      {"Roma", "LOC", 22, 26},
  };
  const std::vector<DetectedEntity> attese = {
      trovata_ner("ner_PERSONA_0", EntityCategory::NomeCompleto, "Lucia Ferrari", 0, 13),
      trovata_ner("ner_CITTA_1", EntityCategory::Citta, "Roma", 22, 26),
  };
  EXPECT_EQ(converti_entita(entita), attese);
}

// Each entity starts at 5 rather than 0, so that an end computed from the value's length alone,
// without the start, fails. "Dott. Ferrari" comes in as 5 to 18 and must leave as "Dott", 5 to 9.
TEST(ConvertiEntita, RegoleDiForma) {
  struct Caso {
    std::string testo;
    std::string label;
    std::optional<std::string> valore;  // nothing: dropped
  };
  // Near pairs mark the borders of the rules. Labels match exactly, so "per" and "PERS" yield
  // nothing. A hyphen with a blank only before it cuts the name there, while one with blanks on
  // both sides drops the entity. For an organisation eight words pass and ten do not.
  const Caso casi[] = {
      {"Dott. Ferrari", "PER", "Dott"},
      {"L. Ferrari", "PER", "L. Ferrari"},
      {"M. ROSSI", "PER", "M. ROSSI"},
      {"L. F.", "PER", std::nullopt},
      {"FERRARI", "PER", std::nullopt},
      {"LUCIA Ferrari", "PER", "LUCIA Ferrari"},
      {"FERRARI Lucia", "PER", "FERRARI Lucia"},
      {"Lucia FERRARI", "PER", std::nullopt},
      {"AC Milan", "PER", std::nullopt},
      {"A B C D", "PER", std::nullopt},
      {"LUCIA FERRARI", "PER", "LUCIA FERRARI"},
      {"D'Angelo", "PER", "D'Angelo"},
      {"Ferrari-Bianchi", "PER", "Ferrari-Bianchi"},
      {"Ferrari -Bianchi", "PER", "Ferrari"},
      {"Codice Fiscale", "ORG", std::nullopt},
      {"C.F.", "ORG", std::nullopt},
      {"Banca Etica", "ORG", "Banca Etica"},
      {"Via Roma 3", "LOC", "Via Roma 3"},
      {"20121", "LOC", std::nullopt},
      {"A-22", "LOC", std::nullopt},
      {"Roma", "MISC", std::nullopt},
      {"Lucia Ferrari", "per", std::nullopt},
      {"Lucia Ferrari", "PERS", std::nullopt},
      {"Lucia\nFerrari", "PER", std::nullopt},
      {"Roma\r\nNord", "LOC", std::nullopt},
      {"Ferrari - Bianchi", "PER", std::nullopt},
      {"Ferrari \u2013 Bianchi", "ORG", std::nullopt},
      {"Uno Due Tre Quattro Cinque Sei Sette Otto Nove Dieci", "ORG", std::nullopt},
      {"Uno Due Tre Quattro Cinque Sei Sette Otto", "ORG", "Uno Due Tre Quattro Cinque Sei Sette Otto"},
  };
  for (const Caso& caso : casi) {
    const GenericNerEntity entita{caso.testo, caso.label, 5,
                                  5 + static_cast<std::int64_t>(caso.testo.size())};
    const std::vector<DetectedEntity> trovate = converti_entita(std::span(&entita, 1));
    if (!caso.valore) {
      EXPECT_TRUE(trovate.empty()) << caso.testo << " / " << caso.label;
      continue;
    }
    // Stops the test here when the count is wrong, since the lines below index the first element.
    ASSERT_EQ(trovate.size(), 1u) << caso.testo << " / " << caso.label;
    EXPECT_EQ(trovate[0].original_value, *caso.valore);
    EXPECT_EQ(trovate[0].start, 5u);
    EXPECT_EQ(trovate[0].end, 5 + caso.valore->size()) << caso.testo;
  }
}

// Positions arrive signed, so a start of -1 has to be refused before it turns into a huge unsigned
// offset; an end before its start, 9 to 4, is refused too.
TEST(ConvertiEntita, PosizioniImpossibiliScartate) {
  const std::vector<GenericNerEntity> entita = {{"Roma", "LOC", -1, 3}, {"Roma", "LOC", 9, 4}};
  EXPECT_TRUE(converti_entita(entita).empty());
}

TEST(FormaDelNome, TaglioEMaiuscole) {
  struct Caso {
    std::string testo;
    bool accettabile;
    std::size_t lunghezza;
  };
  // The length is reported even when the name is refused: "FERRARI" gives 7 with false. It leaves
  // out trailing blanks: "Niccolò " is nine bytes, two of them for "ò", and gives 8.
  const Caso tagli[] = {
      {"L. Ferrari", true, 10},
      {"Dott. Ferrari", true, 4},
      {"MARTINI Dott.ssa Morena", true, 23},
      {"Sig.ra Ferrari, nata", true, 14},
      {"FERRARI", false, 7},
      {"LUCIA FERRARI", true, 13},
      {"Lucia Ferrari, nata", true, 13},
      {"1Lucia", false, 0},
      {"Al", false, 2},
      {"Niccolò ", true, 8},
      // An accent written as an apostrophe stays inside the name, not at its end.
      {"Andre' Gide", true, 11},
      {"Salvador Dali'", true, 13},
      {"Rossi' ", true, 5},
  };
  for (const Caso& caso : tagli) {
    const TaglioNome taglio = taglia_al_nome(caso.testo);
    EXPECT_EQ(taglio.accettabile, caso.accettabile) << caso.testo;
    EXPECT_EQ(taglio.lunghezza, caso.lunghezza) << caso.testo;
  }
  EXPECT_FALSE(e_una_forma_di_nome(""));
  EXPECT_TRUE(e_una_forma_di_nome("A B C"));
  // A surname first in capitals, as lists write it: one or two words, then written ones only.
  EXPECT_TRUE(e_una_forma_di_nome("FERRARI Lucia"));
  EXPECT_TRUE(e_una_forma_di_nome("DE LUCA Anna Maria"));
  EXPECT_TRUE(e_una_forma_di_nome("MARTINI Dott.ssa Morena"));
  EXPECT_TRUE(e_una_forma_di_nome("ÉLODIE Ferrari"));
  EXPECT_FALSE(e_una_forma_di_nome("DE LA ROSA Anna"));
  EXPECT_FALSE(e_una_forma_di_nome("FERRARI Lucia ROSSI"));
  EXPECT_FALSE(e_una_forma_di_nome("Lucia FERRARI"));
  EXPECT_FALSE(e_una_forma_di_nome("AC Milan"));
  // A single capital after a written name is an initial without its full stop.
  EXPECT_TRUE(e_una_forma_di_nome("Simone C"));
  EXPECT_TRUE(e_una_forma_di_nome("ROSSI Simone C"));
  // Accepted numerals have at least two letters, in one case throughout. A lone "I" or "X" is
  // refused, as is "XL", so the numerals accepted here stop at XXXIX.
  for (const std::string_view romano : {"II", "XVI", "XXXIX", "iv", "xii"}) EXPECT_TRUE(numero_romano(romano));
  for (const std::string_view altro : {"I", "X", "IIII", "XL", "Xvi", "VV", "DI", "LI"})
    EXPECT_FALSE(numero_romano(altro)) << altro;
  // A number after written names ends them; within or before them it is no name's.
  EXPECT_TRUE(e_una_forma_di_nome("Gregorio XVII"));
  EXPECT_TRUE(e_una_forma_di_nome("Arduino Tancredi II"));
  EXPECT_FALSE(e_una_forma_di_nome("Arduino II Tancredi"));
  EXPECT_TRUE(e_solo_struttura_del_documento("Località  SEDE"));
  EXPECT_FALSE(e_solo_struttura_del_documento("Codice ---"));
}

TEST(ParoleDiStruttura, TutteLeVociMinuscoleEDistinte) {
  // The size and both ends are pinned, so adding or removing a word means updating the count here.
  EXPECT_EQ(PAROLE_DI_STRUTTURA.size(), 321u);
  EXPECT_EQ(PAROLE_DI_STRUTTURA.front(), "il");
  EXPECT_EQ(PAROLE_DI_STRUTTURA.back(), "ospedale");
}

TEST(RiscriviMaiuscole, Casi) {
  struct Caso {
    std::string testo;
    std::optional<std::string> atteso;
  };
  // No value means that nothing was rewritten, either because no word qualifies or because the
  // result would differ in length. Roman numerals keep their capitals, which is why "Kelvin Throop
  // III" has nothing to change.
  const Caso casi[] = {
      {"LUCIA FERRARI abita a ROMA", "Lucia Ferrari abita a Roma"},
      {"Il codice è A1", std::nullopt},
      {"D'ANGELO", "D'angelo"},
      {"M\u212A", std::nullopt},  // the Kelvin sign's lower case "k" is shorter in bytes
      {"NICCOLÒ, via ÉTOILE", "Niccolò, via Étoile"},
      {"ARDUINO XIV e Ugo XIV", "Arduino XIV e Ugo XIV"},
      {"Kelvin Throop III", std::nullopt},
      // A lower-case letter anywhere in a word, before or after an apostrophe or a letter beyond
      // ASCII, keeps the whole word as it stands.
      {"dell'ORSO e l'ALBA", std::nullopt},
      {"ROSSIbianchi VERDI", "ROSSIbianchi Verdi"},
      {"caff\u00e8BAR ROSSI", "caff\u00e8BAR Rossi"},
      {"citt\u00e0 ROMA", "citt\u00e0 Roma"},
      {"", std::nullopt},
  };
  for (const Caso& caso : casi) {
    const std::optional<std::string> riscritto = riscrivi_maiuscole(caso.testo);
    EXPECT_EQ(riscritto, caso.atteso) << caso.testo;
    if (riscritto) {
      // Equal length in bytes lets positions found in the rewritten text be used on the original
      // one.
      EXPECT_EQ(riscritto->size(), caso.testo.size());
    }
  }
}

TEST(DetectionError, FormaDiDebug) {
  // Quotes, backslashes and line feeds are escaped with a backslash and a control character
  // becomes its hexadecimal code in braces, while a printable letter such as "è" stays as it is.
  // An empty message still shows its quotes.
  EXPECT_EQ(DetectionError::timeout().debug(), "Timeout");
  EXPECT_EQ(DetectionError::sidecar_error("modello \"x\"\\\n").debug(),
            "SidecarError(\"modello \\\"x\\\"\\\\\\n\")");
  EXPECT_EQ(DetectionError::process_spawn_failed("è\x01").debug(), "ProcessSpawnFailed(\"è\\u{1}\")");
  EXPECT_EQ(DetectionError::invalid_output("").debug(), "InvalidOutput(\"\")");
}

}  // namespace
}  // namespace mirvessa::detection
