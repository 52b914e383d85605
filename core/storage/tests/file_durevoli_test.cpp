// Settings files and the key file against a hostile or failing file system: names that cannot
// be read, special files, writes cut short by a size limit, temporaries left by a crash.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "cartella_temporanea.h"
#include "storage/base64.h"
#include "storage/chiave_locale.h"
#include "storage/preferenze.h"

namespace mirvessa::storage {
namespace {
namespace fs = std::filesystem;

using prova::CartellaTemporanea;
using prova::contenuto_di;
using prova::scrivi_file;

constexpr int ESITO_NON_ESEGUIBILE = 77;

crypto::Chiave chiave_di(std::uint8_t riempimento) {
  crypto::Chiave chiave;
  chiave.fill(riempimento);
  return chiave;
}

std::set<std::string> nomi_in(const fs::path& directory) {
  std::set<std::string> nomi;
  for (const auto& voce : fs::directory_iterator(directory)) nomi.insert(voce.path().filename().string());
  return nomi;
}

// Runs `corpo` in a child process, which a watchdog kills after `secondi`: a call that blocks
// fails the test instead of hanging it. Returns the child's exit code, or -signal.
int nel_figlio(const std::function<int()>& corpo, unsigned secondi = 5) {
  const pid_t figlio = ::fork();
  if (figlio == 0) {
    ::alarm(secondi);
    ::_exit(corpo());
  }
  int stato = 0;
  if (figlio < 0 || ::waitpid(figlio, &stato, 0) != figlio) return -1000;
  return WIFEXITED(stato) ? WEXITSTATUS(stato) : -WTERMSIG(stato);
}

TEST(FileDurevoli, FileIrraggiungibileNonEAssente) {
  const CartellaTemporanea cartella;
  const fs::path privata = cartella.percorso() / "privata";
  const fs::path file = privata / preferenze::FILE_PREFERENZE;
  const auto chiave = chiave_di(7);
  preferenze::Preferenze scelte;
  scelte.tema = "scuro";
  ASSERT_TRUE(preferenze::salva(file, chiave, scelte));
  const std::string prima = contenuto_di(file);
  ASSERT_EQ(::chmod(privata.c_str(), 0), 0);

  const int esito = nel_figlio([&] {
    // root may search any directory: the check needs an ordinary user.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return ESITO_NON_ESEGUIBILE;
    const auto letto = preferenze::carica(file, chiave);
    if (letto) return 1;
    if (letto.error().tipo() != preferenze::PreferenzeError::Tipo::Lettura) return 2;
    if (!letto.error().testo().starts_with("Errore nella lettura delle preferenze: Lettura fallita: "))
      return 3;
    if (preferenze::salva(file, chiave, preferenze::Preferenze{})) return 4;
    return 0;
  });
  ASSERT_EQ(::chmod(privata.c_str(), 0700), 0);
  if (esito == ESITO_NON_ESEGUIBILE) GTEST_SKIP() << "impossibile passare a un utente senza privilegi";
  EXPECT_EQ(esito, 0);
  EXPECT_EQ(contenuto_di(file), prima);
}

TEST(FileDurevoli, FileSpecialiRifiutatiSubito) {
  const CartellaTemporanea cartella;
  const fs::path impostazioni = cartella.percorso() / preferenze::FILE_PREFERENZE;
  const fs::path chiave_file = cartella.percorso() / FILE_CHIAVE;
  ASSERT_EQ(::mkfifo(impostazioni.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(chiave_file.c_str(), 0600), 0);

  EXPECT_EQ(
      nel_figlio(
          [&] {
            const auto letto = preferenze::carica(impostazioni, chiave_di(1));
            if (letto) return 1;
            return letto.error().testo() ==
                           "Errore nella lettura delle preferenze: Lettura fallita: non è un file regolare"
                       ? 0
                       : 2;
          },
          1),
      0);
  EXPECT_EQ(
      nel_figlio(
          [&] {
            const auto chiave = load_or_create_key_file(cartella.percorso());
            if (chiave) return 1;
            return chiave.error().testo() ==
                           "Impossibile accedere alla chiave: Impossibile leggere il file della chiave: "
                           "non è un file regolare"
                       ? 0
                       : 2;
          },
          1),
      0);
  // Neither was replaced by a regular file.
  struct stat info {};
  ASSERT_EQ(::lstat(chiave_file.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(FileDurevoli, ScritturaInterrottaLasciaIlFileVecchio) {
  const CartellaTemporanea cartella;
  const fs::path file = cartella.percorso() / preferenze::FILE_PREFERENZE;
  const auto chiave = chiave_di(9);
  ASSERT_TRUE(preferenze::salva(file, chiave, preferenze::Preferenze{}));
  const std::string prima = contenuto_di(file);

  preferenze::Preferenze grande;
  grande.dizionari_attivi.assign(200, "dizionario-con-un-nome-lungo");
  const int esito = nel_figlio([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limite{64, 64};
    if (::setrlimit(RLIMIT_FSIZE, &limite) != 0) return ESITO_NON_ESEGUIBILE;
    const auto scritto = preferenze::salva(file, chiave, grande);
    if (scritto) return 1;
    return scritto.error().tipo() == preferenze::PreferenzeError::Tipo::Scrittura ? 0 : 2;
  });
  if (esito == ESITO_NON_ESEGUIBILE) GTEST_SKIP() << "limite di dimensione non impostabile";
  EXPECT_EQ(esito, 0);
  EXPECT_EQ(contenuto_di(file), prima);
  EXPECT_EQ(nomi_in(cartella.percorso()), std::set<std::string>{std::string(preferenze::FILE_PREFERENZE)});
}

TEST(FileDurevoli, TemporaneiDellaChiaveRimossiAlCaricamento) {
  struct Caso {
    const char* nome;
    bool file_chiave_presente;
  };
  const Caso casi[] = {{"chiave già presente", true}, {"prima creazione", false}};
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    const CartellaTemporanea cartella;
    const fs::path& dati = cartella.percorso();
    if (caso.file_chiave_presente) scrivi_file(dati / FILE_CHIAVE, codifica_base64(chiave_di(3)));
    for (const char* stantio : {".local.key.1234.tmp", ".local.key.0a1b2c3d4e5f6a7b.tmp", ".local.key.x.tmp"})
      scrivi_file(dati / stantio, codifica_base64(chiave_di(4)));
    // Names of another shape are not the key's temporaries.
    for (const char* altro : {".local.key.tmp", ".local.key.bak", "appunti.tmp", ".preferenze.enc.tmp"})
      scrivi_file(dati / altro, "x");

    const auto chiave = load_or_create_key_file(dati);
    ASSERT_TRUE(chiave) << chiave.error().testo();
    if (caso.file_chiave_presente) EXPECT_EQ(chiave->chiave, chiave_di(3));
    EXPECT_EQ(nomi_in(dati), (std::set<std::string>{"local.key", ".local.key.tmp", ".local.key.bak",
                                                    "appunti.tmp", ".preferenze.enc.tmp"}));
  }
}

}  // namespace
}  // namespace mirvessa::storage
