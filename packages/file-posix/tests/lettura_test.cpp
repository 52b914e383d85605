/*
 * Runs the read side of the library against real files in a scratch directory. One test pins the
 * wording of the errors, one drives the whole-file read through a table of accepted and refused
 * names, and one reads by pieces a file that grows after it was opened. A row of the table holds
 * either the expected text or the expected code, and the loop checks whichever applies.
 */
#include "file_posix/lettura.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "cartella_di_prova.h"

namespace mirvessa::file_posix {
namespace {

namespace fs = std::filesystem;
using prova::CartellaDiProva;
using prova::scrivi_file;

TEST(TestoErrore, ItalianoOppureNumero) {
  EXPECT_EQ(testo_errore(ENOENT), "file o cartella inesistente");
  EXPECT_EQ(testo_errore(ENOSPC), "spazio esaurito sul disco");
  // No errno has this value, so the text falls back to the bare number.
  EXPECT_EQ(testo_errore(4242), "errore di sistema 4242");
  EXPECT_EQ(ErroreFile(ErroreFile::NON_REGOLARE).testo(), "non è un file regolare");
}

// Names that are not regular files are refused at once: a FIFO without a writer and an endless
// device would otherwise block or fill the memory.
TEST(LeggiIntero, SoloFileRegolari) {
  CartellaDiProva cartella;
  scrivi_file(cartella / "testo.txt", "contenuto");
  // Opening a FIFO for reading normally waits for a writer, so a mistake here would show as a hang
  // rather than a failure.
  ASSERT_EQ(::mkfifo((cartella / "fifo").c_str(), 0600), 0);
  // The name ends in .txt and links are followed by default, so only the target tells that this is
  // a device.
  fs::create_symlink("/dev/zero", cartella / "zero.txt");
  fs::create_symlink(cartella / "testo.txt", cartella / "collegamento.txt");
  fs::create_directory(cartella / "cartella");
  struct Caso {
    const char* nome;
    fs::path percorso;
    OpzioniLettura opzioni;
    std::optional<std::string> letto;  // none: refused with `codice`
    int codice;
  };
  // The text `contenuto` is 9 bytes long: a cap of 9 still admits it and a cap of 8 gives EFBIG,
  // so the cap is inclusive.
  const Caso casi[] = {
      {"file regolare", cartella / "testo.txt", {}, "contenuto", 0},
      {"FIFO senza scrittore", cartella / "fifo", {}, std::nullopt, ErroreFile::NON_REGOLARE},
      {"dispositivo senza fine", cartella / "zero.txt", {}, std::nullopt, ErroreFile::NON_REGOLARE},
      {"/dev/urandom", "/dev/urandom", {}, std::nullopt, ErroreFile::NON_REGOLARE},
      {"cartella", cartella / "cartella", {}, std::nullopt, EISDIR},
      {"nome inesistente", cartella / "manca.txt", {}, std::nullopt, ENOENT},
      {"collegamento seguito", cartella / "collegamento.txt", {}, "contenuto", 0},
      {"collegamento rifiutato",
       cartella / "collegamento.txt",
       {.segui_collegamenti = false, .massimo = std::nullopt},
       std::nullopt,
       ELOOP},
      {"entro il massimo",
       cartella / "testo.txt",
       {.segui_collegamenti = true, .massimo = 9},
       "contenuto",
       0},
      {"oltre il massimo",
       cartella / "testo.txt",
       {.segui_collegamenti = true, .massimo = 8},
       std::nullopt,
       EFBIG},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    auto letto = leggi_intero(caso.percorso, caso.opzioni);
    if (caso.letto) {
      ASSERT_TRUE(letto) << letto.error().testo();
      EXPECT_EQ(*letto, *caso.letto);
    } else {
      ASSERT_FALSE(letto);
      EXPECT_EQ(letto.error().codice(), caso.codice) << letto.error().testo();
    }
  }
}

// A file that grows while it is read is read to the size it had when it was opened.
TEST(LeggiAPezzi, FinoAllaDimensioneDellApertura) {
  CartellaDiProva cartella;
  const fs::path file = cartella / "cresce.log";
  const std::string prima(200'000, 'a');
  scrivi_file(file, prima);
  // Opened before the append, so the size noted here stays 200,000 while the file grows to
  // 300,000.
  auto aperto = apri_regolare(file);
  ASSERT_TRUE(aperto) << aperto.error().testo();
  EXPECT_EQ(aperto->dimensione, prima.size());
  {
    auto aggiunta = apri(file, O_WRONLY | O_APPEND);
    ASSERT_TRUE(aggiunta);
    ASSERT_TRUE(scrivi_tutto(aggiunta->fd(), std::string(100'000, 'b')));
  }
  std::string letto;
  // Reading on to the end of the file would also collect the 100,000 `b` bytes.
  ASSERT_TRUE(leggi_a_pezzi(*aperto, [&letto](std::string_view pezzo) { letto += pezzo; }));
  EXPECT_EQ(letto, prima);
}

}  // namespace
}  // namespace mirvessa::file_posix
