// The whole engine on a realistic letter with a form block and a signature: its findings, their
// order, the JSON the command-line tool prints, and eight threads that start before any pattern
// is compiled.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "detection/detection.h"
#include "shared_types/entity.h"

namespace mirvessa::detection {
namespace {

struct Attesa {
  EntityCategory categoria;
  std::size_t inizio;
  std::size_t fine;
  bool validata;
  bool operator==(const Attesa&) const = default;
};

// Checked by hand against the letter. The form repeats the codice fiscale split across a line
// break (stitching) and writes the phone number with no-break spaces (the folded run). Two phrases
// read on across the line break inside their sentence.
const std::vector<Attesa> ATTESE = {
    {EntityCategory::Indirizzo, 32, 48, false},                  // "Via Garibaldi 12" indirizzo_0
    {EntityCategory::Cap, 50, 55, false},                        // "20121" cap_0
    {EntityCategory::Citta, 56, 62, false},                      // "Milano" comune_2
    {EntityCategory::Pec, 68, 90, true},                         // "studio.ferraris@pec.it" pec_0
    {EntityCategory::NomeCompleto, 194, 205, false},             // "Mario Rossi" nome_intro_0
    {EntityCategory::LuogoNascita, 214, 218, false},             // "Roma" luogo_nascita_0
    {EntityCategory::DataNascita, 222, 232, false},              // "10/12/1985" data_nascita_0
    {EntityCategory::CodiceFiscale, 249, 265, true},             // "RSSMRA85T10H501O" cf_0
    {EntityCategory::Indirizzo, 280, 290, false},                // "Via Roma 1" indirizzo_1
    {EntityCategory::Cap, 292, 297, false},                      // "00184" cap_1
    {EntityCategory::Citta, 298, 302, false},                    // "Roma" comune_3
    {EntityCategory::CartaIdentita, 410, 419, false},            // "CA12345AB" doc_id_0
    {EntityCategory::Iban, 501, 534, true},                      // "IT60 X054 2811 1010 0000 0123 456" iban_0
    {EntityCategory::PartitaIva, 587, 598, true},                // "01234567897" pi_0
    {EntityCategory::Iban, 652, 679, true},                      // "DE89 3704 0044 0532 0130 00" iban_1
    {EntityCategory::CartaCredito, 707, 726, true},              // "4111 1111 1111 1111" cc_0
    {EntityCategory::Targa, 787, 796, false},                    // "AB 123 CD" targa_0
    {EntityCategory::IndirizzoIp, 903, 916, false},              // "192.168.10.25" ipv4_0
    {EntityCategory::Patologia, 1000, 1051, false},              // "diabete\ndi tipo 2) ..." particolare_0
    {EntityCategory::AppartenenzaSindacale, 1067, 1102, false},  // "iscritto ... CGIL\ndal 2010" art9_0
    {EntityCategory::Ruolo, 1146, 1153, false},                  // "coniuge" relazione_0
    {EntityCategory::NomeCompleto, 1170, 1181, false},           // "Mario Rossi" nome_intro_1
    {EntityCategory::CodiceFiscale, 1198, 1215, true},           // "RSSMRA85T10\nH501O" cf_1
    {EntityCategory::Telefono, 1226, 1240, false},               // "333 123 4567" tel_0
    {EntityCategory::Email, 1249, 1271, true},                   // "mario.rossi@example.it" email_0
    {EntityCategory::Matricola, 1298, 1318, false},              // "80380800301234567890" idpers_3
    {EntityCategory::Password, 1341, 1354, true},                // "Girasole!2024" segreto_0
    {EntityCategory::Telefono, 1446, 1458, false},               // "06 1234 5678" tel_1
    {EntityCategory::NomeCompleto, 1504, 1515, false},           // "Mario Rossi" nome_firma_2
};

std::string leggi(const std::filesystem::path& percorso) {
  std::ifstream file(percorso, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const std::filesystem::path CARTELLA = MIRVESSA_TEST_DATA_DIR;

std::vector<Attesa> riassunto(const std::vector<DetectedEntity>& trovate) {
  std::vector<Attesa> risultato;
  for (const DetectedEntity& e : trovate) {
    risultato.push_back({e.category, e.start, e.end, e.deterministically_validated});
  }
  return risultato;
}

TEST(MotoreCompleto, LetteraConModuloEFirma) {
  const std::string testo = leggi(CARTELLA / "lettera_completa.txt");
  ASSERT_FALSE(testo.empty());
  const auto trovate = scan_deterministic(testo);
  ASSERT_TRUE(trovate.has_value());
  EXPECT_EQ(riassunto(*trovate), ATTESE);

  for (std::size_t i = 0; i < trovate->size(); ++i) {
    const DetectedEntity& e = (*trovate)[i];
    EXPECT_EQ(e.original_value, testo.substr(e.start, e.end - e.start));
    if (i == 0) continue;
    const DetectedEntity& prima = (*trovate)[i - 1];
    EXPECT_LE(prima.start, e.start);
    EXPECT_LE(prima.end, e.start) << "sovrapposte: " << prima.id << " e " << e.id;
  }

  // The same findings as the command-line tool prints them, one JSON line each.
  std::string righe;
  for (const DetectedEntity& e : *trovate) righe += scrivi_json(e) + "\n";
  EXPECT_EQ(righe, leggi(CARTELLA / "lettera_completa.jsonl"));
}

// Runs in a fresh copy of the test binary (threadsafe death-test style re-executes it), so no
// pattern is compiled yet when the eight threads start together.
TEST(MotoreCompletoDeathTest, OttoThreadDalPrimoUso) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string testo = leggi(CARTELLA / "lettera_completa.txt");
  ASSERT_FALSE(testo.empty());
  EXPECT_EXIT(
      {
        constexpr int THREAD = 8;
        std::vector<std::vector<Attesa>> risultati(THREAD);
        std::vector<char> riusciti(THREAD, 0);
        std::latch partenza(THREAD);
        std::vector<std::thread> thread;
        for (int i = 0; i < THREAD; ++i) {
          thread.emplace_back([&, i] {
            partenza.arrive_and_wait();
            const auto trovate = scan_deterministic(testo);
            if (!trovate) return;
            risultati[i] = riassunto(*trovate);
            riusciti[i] = 1;
          });
        }
        for (std::thread& t : thread) t.join();
        bool uguali = true;
        for (int i = 0; i < THREAD; ++i) uguali = uguali && riusciti[i] && risultati[i] == ATTESE;
        std::exit(uguali ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mirvessa::detection
