/*
 * Checks the engine itself: its error messages, loading the model, and reading rendered images and
 * TIFF pages. Most tests share the one instance from prova::motore(), which is built on first use.
 * The tests on loading and on OpenMP build their own, because the outcome depends on the folder or
 * the environment at the time Motore::nuovo runs. Text is compared by searching for a known value,
 * so a slip elsewhere on the page does not fail a test.
 */
#include "ocr/motore.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include "motore_di_prova.h"
#include "scansione_di_prova.h"
#include "senza_perdite_fontconfig.h"
#include "shared_types/unicode.h"

namespace mirvessa::ocr {
namespace {

// Pins the exact Italian wording, including where the detail goes: after a colon for a missing
// model or a failed reading, in brackets for a coding.
TEST(ErroreOcr, Messaggi) {
  struct Caso {
    ErroreOcr errore;
    std::string_view testo;
  };
  const Caso casi[] = {
      {ErroreOcr::non_disponibile("manca ita.traineddata in /opt/modelli"),
       "Il riconoscimento del testo nelle scansioni non è disponibile: manca ita.traineddata in "
       "/opt/modelli"},
      {ErroreOcr::niente_da_leggere(), "Questo PDF non contiene né testo né immagini da leggere."},
      {ErroreOcr::codifica_non_supportata("JBIG2Decode"),
       "Le immagini di questo PDF usano una codifica che non so ancora aprire (JBIG2Decode). Riprova "
       "esportando il "
       "documento come immagine, oppure scrivici."},
      {ErroreOcr::lettura_fallita("immagine senza dimensioni"),
       "Lettura della scansione non riuscita: immagine senza dimensioni"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(caso.errore.testo(), caso.testo);
}

// The two ways a model can fail, missing or unloadable, share one kind of error and differ only in
// the detail. The folder is reused, so the second engine finds a file where the first found none.
TEST(Motore, CartellaSenzaModello) {
  const auto cartella = std::filesystem::temp_directory_path() / "mirvessa_ocr_vuota";
  std::filesystem::create_directories(cartella);
  const auto motore = Motore::nuovo(cartella);
  ASSERT_FALSE(motore.has_value());
  EXPECT_EQ(motore.error(), ErroreOcr::non_disponibile("manca ita.traineddata in " + cartella.string()));

  // A file of that name that is not a model.
  prova::scrivi_file(cartella / "ita.traineddata", "non è un modello");
  const auto guasto = Motore::nuovo(cartella);
  ASSERT_FALSE(guasto.has_value());
  EXPECT_EQ(guasto.error(), ErroreOcr::non_disponibile("ita.traineddata: il modello non si carica"));
  std::filesystem::remove_all(cartella);
}

TEST(Motore, LeggeLaPaginaResa) {
  const auto testo = prova::motore().leggi_immagine(prova::testo_rgb(prova::QUATTRO_RIGHE));
  ASSERT_TRUE(testo.has_value()) << testo.error().testo();
  EXPECT_NE(testo->find(prova::IBAN), std::string::npos) << *testo;
  EXPECT_NE(testo->find(prova::EMAIL), std::string::npos) << *testo;
  // Not the codice fiscale: in this font the engine reads its final O as a zero.
}

// The pages of a TIFF are decoded and read one by one; a page past the image limits is not read
// and says why.
TEST(Motore, PagineDiUnTiff) {
  const auto cartella = std::filesystem::temp_directory_path() / "mirvessa_ocr_tiff";
  std::filesystem::create_directories(cartella);
  const auto percorso = cartella / "pagine.tif";
  // The middle page is one pixel over the side limit, between two readable ones, to show that it
  // stops neither the reading nor the numbering.
  prova::scrivi_file(percorso, prova::tiff({prova::testo_rgb(prova::IBAN, 10), prova::bianca(20001, 1),
                                            prova::testo_rgb(prova::EMAIL, 10)}));
  const auto pagine = prova::motore().leggi_pagine_immagine(percorso);
  // The results are already in memory, so the folder goes before the first ASSERT that could end
  // the test early.
  std::filesystem::remove_all(cartella);
  ASSERT_TRUE(pagine.has_value()) << pagine.error().testo();
  ASSERT_EQ(pagine->size(), 3u);
  // Pages are numbered from 1, and the refused page keeps its place.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ((*pagine)[i].numero, i + 1);
  EXPECT_NE((*pagine)[0].testo.find(prova::IBAN), std::string::npos) << (*pagine)[0].testo;
  EXPECT_EQ((*pagine)[0].immagini_lette, 1u);
  EXPECT_EQ((*pagine)[1].immagini_lette, 0u);
  EXPECT_EQ((*pagine)[1].errori, std::vector{ErroreOcr::lettura_fallita(
                                     "la pagina è di 20001×1 pixel (il limite è 60 megapixel e 20000 pixel "
                                     "per lato)")});
  EXPECT_NE((*pagine)[2].testo.find(prova::EMAIL), std::string::npos) << (*pagine)[2].testo;
  // The folder has been removed by now, so this path cannot exist; the call has to report an
  // error.
  EXPECT_FALSE(prova::motore().leggi_pagine_immagine(cartella / "manca.tif").has_value());
}

// Eight threads read through one const engine at the same time and have to agree on the text.
TEST(Motore, OttoThreadStessoTesto) {
  const auto immagine = prova::testo_rgb(prova::IBAN, 9);
  // Sized before the threads start and not resized after, so each thread writes its own element
  // without a lock.
  std::vector<std::string> testi(8);
  std::vector<std::thread> thread;
  for (std::size_t i = 0; i < testi.size(); ++i) {
    // i is captured by value, because the loop changes it while the threads run.
    thread.emplace_back([&, i] {
      auto testo = prova::motore().leggi_immagine(immagine);
      // A failure is stored as its message, so a single failing thread shows up as a second
      // distinct text.
      testi[i] = testo ? *testo : testo.error().testo();
    });
  }
  for (auto& t : thread) t.join();
  EXPECT_EQ(std::set<std::string>(testi.begin(), testi.end()).size(), 1u);
  // Eight identical failures would pass the comparison above, so the text itself is checked too.
  EXPECT_NE(testi[0].find(prova::IBAN), std::string::npos) << testi[0];
}

// The settings of the OpenMP runtime Tesseract loaded, as the calling thread sees them.
int openmp(const char* funzione) {
  // Looks the function up among the libraries already loaded, so the test need not link to OpenMP.
  // Only functions that take nothing and return an int fit this cast; -1 means not found.
  const auto leggi = reinterpret_cast<int (*)()>(::dlsym(RTLD_DEFAULT, funzione));
  return leggi != nullptr ? leggi() : -1;
}

TEST(Motore, UnThreadOpenMpSalvoSceltaDellUtente) {
  // Without the runtime each query below would give -1, and the comparisons would say nothing
  // about limits.
  ASSERT_NE(openmp("omp_get_max_active_levels"), -1) << "Tesseract senza OpenMP";
  std::optional<std::string> prima;
  // Copied into a string, because the pointer from getenv may not survive the setenv calls below.
  if (const char* valore = std::getenv("OMP_THREAD_LIMIT")) prima = valore;
  struct Caso {
    const char* nome;
    const char* variabile;  // OMP_THREAD_LIMIT as the user set it; nullptr: unset
    bool limitato;
  };
  const Caso casi[] = {{"variabile assente", nullptr, true}, {"scelta dell'utente", "3", false}};
  const auto immagine = prova::testo_rgb(prova::IBAN, 9);
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    if (caso.variabile != nullptr) {
      ::setenv("OMP_THREAD_LIMIT", caso.variabile, 1);
    } else {
      ::unsetenv("OMP_THREAD_LIMIT");
    }
    // Built after the variable is set, once per case; the shared engine is created only once and
    // could not reflect both.
    const auto motore = Motore::nuovo(MIRVESSA_TESSDATA_SVILUPPO);
    ASSERT_TRUE(motore.has_value());
    EXPECT_EQ(motore->limita_openmp(), caso.limitato);
    // The settings belong to each thread: a fresh one reads.
    std::thread([&] {
      // Taken before the reading, as the values that must be unchanged when the user has chosen a
      // limit.
      const int livelli = openmp("omp_get_max_active_levels");
      const int fili = openmp("omp_get_max_threads");
      const auto testo = motore->leggi_immagine(immagine);
      ASSERT_TRUE(testo.has_value());
      EXPECT_NE(testo->find(prova::IBAN), std::string::npos);
      // When limited, the reading leaves its thread with no active parallel level and one thread
      // at most.
      EXPECT_EQ(openmp("omp_get_max_active_levels"), caso.limitato ? 0 : livelli);
      EXPECT_EQ(openmp("omp_get_max_threads"), caso.limitato ? 1 : fili);
    }).join();
  }
  // The environment belongs to the whole process, so the value found at the start is put back for
  // later tests.
  if (prima) {
    ::setenv("OMP_THREAD_LIMIT", prima->c_str(), 1);
  } else {
    ::unsetenv("OMP_THREAD_LIMIT");
  }
}

// A blank page is a successful reading; the engine may still return white space, so that is
// trimmed before the check.
TEST(Motore, ImmagineBiancaSenzaTesto) {
  const auto testo = prova::motore().leggi_immagine(prova::bianca(300, 120));
  ASSERT_TRUE(testo.has_value());
  EXPECT_TRUE(unicode::senza_spazi_ai_bordi(*testo).empty());
}

TEST(Motore, DimensioniSbagliate) {
  ImmagineRgb immagine = prova::bianca(10, 10);
  // Leaves 299 bytes where 10 × 10 × 3 = 300 are needed.
  immagine.pixel.pop_back();
  EXPECT_EQ(prova::motore().leggi_immagine(immagine).error().tipo(), ErroreOcr::Tipo::LetturaFallita);
}

}  // namespace
}  // namespace mirvessa::ocr
