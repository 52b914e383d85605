#include "file_posix/sostituzione.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "cartella_di_prova.h"
#include "file_anonimi.h"

namespace mirvessa::file_posix {
namespace {

namespace fs = std::filesystem;
using prova::CartellaDiProva;
using prova::contenuto_di;
using prova::invecchia;
using prova::nomi_in;
using prova::scrivi_file;

unsigned permessi_di(const fs::path& percorso) {
  struct stat info {};
  return ::stat(percorso.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Runs `corpo` in a child process and waits for it; the child's exit status, or 128 + the signal.
// Each test runs twice: with the unnamed files of the file system, and with the named
// temporaries taken where there are none.
class Sostituisci : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { interno::usa_file_anonimi(GetParam()); }
  void TearDown() override { interno::usa_file_anonimi(true); }
};

INSTANTIATE_TEST_SUITE_P(FileNuovo, Sostituisci, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "anonimo" : "con_nome";
                         });

template <typename F>
int in_un_figlio(F corpo) {
  const pid_t figlio = ::fork();
  if (figlio == 0) {
    corpo();
    ::_exit(0);
  }
  int stato = 0;
  ::waitpid(figlio, &stato, 0);
  return WIFSIGNALED(stato) ? 128 + WTERMSIG(stato) : WEXITSTATUS(stato);
}

TEST_P(Sostituisci, NuovoOSostituitoSenzaTemporanei) {
  CartellaDiProva cartella;
  const mode_t maschera = ::umask(022);
  ASSERT_TRUE(sostituisci(cartella / "nuovo.txt", "primo", 0666));
  EXPECT_EQ(permessi_di(cartella / "nuovo.txt"), 0644u);
  scrivi_file(cartella / "esistente.txt", "contenuto di prima, più lungo");
  ASSERT_TRUE(sostituisci(cartella / "esistente.txt", "dopo", 0600));
  ::umask(maschera);
  EXPECT_EQ(contenuto_di(cartella / "nuovo.txt"), "primo");
  EXPECT_EQ(contenuto_di(cartella / "esistente.txt"), "dopo");
  EXPECT_EQ(nomi_in(cartella.percorso()), (std::set<std::string>{"esistente.txt", "nuovo.txt"}));
}

// The temporary name of a destination whose name has the longest length allowed is a valid name.
TEST_P(Sostituisci, NomeLunghissimo) {
  CartellaDiProva cartella;
  const std::string nome(255, 'n');
  ASSERT_TRUE(sostituisci(cartella / nome, "ciao", 0600));
  EXPECT_EQ(nomi_in(cartella.percorso()), std::set<std::string>{nome});
}

// Each failure leaves the destination as it was and no temporary behind.
TEST_P(Sostituisci, FallimentiLascianoTuttoComEra) {
  struct Caso {
    const char* nome;
    void (*prepara)(const CartellaDiProva&);
    const char* destinazione;
    Passo passo;
  };
  const Caso casi[] = {
      {"destinazione cartella", [](const CartellaDiProva& c) { fs::create_directory(c / "uscita"); },
       "uscita", Passo::Sostituzione},
      {"cartella mancante", [](const CartellaDiProva&) {}, "manca/uscita", Passo::Apertura},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    CartellaDiProva cartella;
    caso.prepara(cartella);
    const std::set<std::string> prima = nomi_in(cartella.percorso());
    auto esito = sostituisci(cartella / caso.destinazione, "dati", 0600);
    ASSERT_FALSE(esito);
    EXPECT_EQ(esito.error().passo(), caso.passo);
    EXPECT_EQ(nomi_in(cartella.percorso()), prima);
  }
}

// A write that fails part-way (the file-size limit: the write gets EFBIG) keeps the old file.
TEST_P(Sostituisci, ScritturaInterrottaTieneIlFileDiPrima) {
  CartellaDiProva cartella;
  const fs::path file = cartella / "relazione.txt";
  scrivi_file(file, "contenuto di prima");
  const int esito = in_un_figlio([&file] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limite{10'000, 10'000};
    ::setrlimit(RLIMIT_FSIZE, &limite);
    auto scritto = sostituisci(file, std::string(30'000, 'x'), 0600);
    ::_exit(!scritto && scritto.error().codice() == EFBIG && scritto.error().passo() == Passo::Scrittura ? 0
                                                                                                         : 1);
  });
  EXPECT_EQ(esito, 0);
  EXPECT_EQ(contenuto_di(file), "contenuto di prima");
  EXPECT_EQ(nomi_in(cartella.percorso()), std::set<std::string>{"relazione.txt"});
}

TEST_P(Sostituisci, SenzaSostituireRifiutaUnNomeEsistente) {
  CartellaDiProva cartella;
  scrivi_file(cartella / "local.key", "chiave di prima");
  {
    auto nuovo = FileNuovo::crea(cartella / "local.key", 0600);
    ASSERT_TRUE(nuovo);
    ASSERT_TRUE(nuovo->scrivi("altra chiave"));
    auto messo = nuovo->metti_al_posto(FileNuovo::Modo::SenzaSostituire);
    ASSERT_FALSE(messo);
    EXPECT_EQ(messo.error().codice(), EEXIST);
    EXPECT_EQ(messo.error().passo(), Passo::Sostituzione);
  }
  EXPECT_EQ(contenuto_di(cartella / "local.key"), "chiave di prima");
  EXPECT_EQ(nomi_in(cartella.percorso()), std::set<std::string>{"local.key"});

  auto primo = FileNuovo::crea(cartella / "nuova.key", 0600);
  ASSERT_TRUE(primo && primo->scrivi("k") && primo->metti_al_posto(FileNuovo::Modo::SenzaSostituire));
  EXPECT_EQ(contenuto_di(cartella / "nuova.key"), "k");
}

// A writer killed before its file is in place leaves at most its temporary, which the next new
// file in the directory removes: an unnamed file leaves nothing at all.
TEST_P(Sostituisci, UnoScrittoreUccisoNonLasciaCopie) {
  CartellaDiProva cartella;
  scrivi_file(cartella / "uscita.pdf", "vecchio");
  const int esito = in_un_figlio([&cartella] {
    auto nuovo = FileNuovo::crea(cartella / "uscita.pdf", 0666);
    if (!nuovo || !nuovo->scrivi(std::string(1 << 20, 'x'))) ::_exit(1);
    ::kill(::getpid(), SIGKILL);
  });
  EXPECT_EQ(esito, 128 + SIGKILL);
  EXPECT_EQ(contenuto_di(cartella / "uscita.pdf"), "vecchio");
  EXPECT_EQ(nomi_in(cartella.percorso()).size(), GetParam() ? 1u : 2u);

  ASSERT_TRUE(sostituisci(cartella / "altro.pdf", "nuovo", 0666));
  EXPECT_EQ(nomi_in(cartella.percorso()), (std::set<std::string>{"altro.pdf", "uscita.pdf"}));
}

TEST(RimuoviTemporaneiAbbandonati, SoloINostriFinitiOVecchi) {
  const std::string vivo = std::to_string(::getpid());
  const std::string finito = std::to_string(prova::pid_finito());
  const std::time_t ora = ETA_TEMPORANEO_ABBANDONATO.count() + 60;
  struct Caso {
    std::string nome;
    std::time_t eta_s;
    bool resta;
  };
  const Caso casi[] = {
      {".uscita.pdf." + finito + ".0123456789abcdef.tmp", 0, false},
      {".uscita.pdf." + vivo + ".0123456789abcdef.tmp", 0, true},
      {".uscita.pdf." + vivo + ".0123456789abcdef.tmp", ora, false},
      {".a.b.2024." + vivo + ".0123456789abcdef.tmp", 0, true},
      // Of an earlier version: no pid, so only its age tells.
      {".uscita.pdf.0123456789abcdef.tmp", 0, true},
      {".uscita.pdf.0123456789abcdef.tmp", ora, false},
      // Other shapes stay, however old.
      {"uscita.pdf." + finito + ".0123456789abcdef.tmp", ora, true},
      {".uscita.pdf." + finito + ".0123456789ABCDEF.tmp", ora, true},
      {".uscita.pdf." + finito + ".0123456789abcde.tmp", ora, true},
      {".uscita.pdf." + finito + ".0123456789abcdef.bak", ora, true},
      {".uscita.pdf.tmp", ora, true},
      {"..0123456789abcdef.tmp", ora, true},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome + " di " + std::to_string(caso.eta_s) + " s");
    CartellaDiProva cartella;
    scrivi_file(cartella / caso.nome, "x");
    invecchia(cartella / caso.nome, caso.eta_s);
    rimuovi_temporanei_abbandonati(cartella.percorso());
    EXPECT_EQ(fs::exists(cartella / caso.nome), caso.resta);
  }

  // Only regular files: a directory or a link of that shape is not the layer's.
  CartellaDiProva cartella;
  const std::string forma = ".uscita.pdf." + finito + ".0123456789abcdef.tmp";
  fs::create_directory(cartella / forma);
  fs::create_symlink("/etc/hostname", cartella / ("." + forma));
  rimuovi_temporanei_abbandonati(cartella.percorso());
  EXPECT_EQ(nomi_in(cartella.percorso()), (std::set<std::string>{forma, "." + forma}));
}

}  // namespace
}  // namespace mirvessa::file_posix
