// Settings files and the key file against a hostile or failing file system: names that cannot
// be read, special files, writes cut short by a size limit, temporaries left by a crash.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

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
using prova::nomi_in;
using prova::scrivi_file;

constexpr int ESITO_NON_ESEGUIBILE = 77;

crypto::Chiave chiave_di(std::uint8_t riempimento) {
  crypto::Chiave chiave;
  chiave.fill(riempimento);
  return chiave;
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
                           "Impossibile accedere alla chiave: Impossibile leggere il file della chiave: " +
                               chiave_file.string() + " non è un file regolare; non viene usato né sostituito"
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

// A pid that surely belongs to no process: a child that has already been waited for.
pid_t pid_morto() {
  const pid_t figlio = ::fork();
  if (figlio == 0) ::_exit(0);
  int stato = 0;
  ::waitpid(figlio, &stato, 0);
  return figlio;
}

void invecchia(const fs::path& percorso, std::time_t secondi) {
  const std::time_t allora = std::time(nullptr) - secondi;
  const struct timespec tempi[2] = {{allora, 0}, {allora, 0}};
  ::utimensat(AT_FDCWD, percorso.c_str(), tempi, AT_SYMLINK_NOFOLLOW);
}

TEST(FileDurevoli, TemporaneiDellaChiaveRimossiAlCaricamento) {
  // A temporary of a living start may be about to become local.key: it is kept. One of a start
  // that is gone, or one too old to be still in writing, is left over and removed.
  const std::string vivo = std::to_string(::getpid());
  const std::string morto = std::to_string(pid_morto());
  struct Temporaneo {
    std::string nome;
    std::time_t eta_s;
    bool resta;
  };
  const Temporaneo temporanei[] = {
      {".local.key." + morto + ".0a1b2c3d4e5f6a7b.tmp", 0, false},
      {".local.key." + vivo + ".0a1b2c3d4e5f6a7b.tmp", 0, true},
      {".local.key." + vivo + ".1a1b2c3d4e5f6a7b.tmp", 120, false},
      {".local.key.0a1b2c3d4e5f6a7b.tmp", 0, true},
      {".local.key.0a1b2c3d4e5f6a7b.tmp", 120, false},
      {".local.key.1234.tmp", 120, false},
      {".local.key.x.tmp", 120, false},
  };
  struct Caso {
    const char* nome;
    bool file_chiave_presente;
  };
  const Caso casi[] = {{"chiave già presente", true}, {"prima creazione", false}};
  for (const Caso& caso : casi) {
    for (const Temporaneo& temporaneo : temporanei) {
      SCOPED_TRACE(std::string(caso.nome) + ": " + temporaneo.nome + " di " +
                   std::to_string(temporaneo.eta_s) + " s");
      const CartellaTemporanea cartella;
      const fs::path& dati = cartella.percorso();
      if (caso.file_chiave_presente) scrivi_file(dati / FILE_CHIAVE, codifica_base64(chiave_di(3)));
      scrivi_file(dati / temporaneo.nome, codifica_base64(chiave_di(4)));
      invecchia(dati / temporaneo.nome, temporaneo.eta_s);
      // Names of another shape are not the key's temporaries, however old.
      for (const char* altro : {".local.key.tmp", ".local.key.bak", "appunti.tmp", ".preferenze.enc.tmp"}) {
        scrivi_file(dati / altro, "x");
        invecchia(dati / altro, 120);
      }

      const auto chiave = load_or_create_key_file(dati);
      ASSERT_TRUE(chiave) << chiave.error().testo();
      if (caso.file_chiave_presente) {
        EXPECT_EQ(chiave->chiave, chiave_di(3));
      }
      std::set<std::string> attesi{"local.key", ".local.key.tmp", ".local.key.bak", "appunti.tmp",
                                   ".preferenze.enc.tmp"};
      if (temporaneo.resta) attesi.insert(temporaneo.nome);
      EXPECT_EQ(nomi_in(dati), attesi);
    }
  }
}

TEST(FileDurevoli, PrimiAvviiSimultaneiConcordanoSullaChiave) {
  // Eight starts at once on an empty directory in file-only mode: each one's clean-up must leave
  // the others' temporaries alone, and each loser of the race must read the winner's key.
  constexpr int AVVII = 8;
  for (int ripetizione = 0; ripetizione < 5; ++ripetizione) {
    SCOPED_TRACE("ripetizione " + std::to_string(ripetizione));
    const CartellaTemporanea cartella;
    const fs::path dati = cartella.percorso() / "mirvessa";
    int via[2];
    ASSERT_EQ(::pipe(via), 0);
    struct Figlio {
      pid_t pid;
      int uscita;
    };
    std::vector<Figlio> figli;
    for (int i = 0; i < AVVII; ++i) {
      int risposta[2];
      ASSERT_EQ(::pipe(risposta), 0);
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::alarm(20);
        ::close(via[1]);
        ::close(risposta[0]);
        char segnale = 0;
        (void)::read(via[0], &segnale, 1);  // every child waits here until the parent lets all go
        ::setenv("MIRVESSA_CHIAVE_SOLO_FILE", "1", 1);
        const auto chiave = load_or_create_key(dati);
        const std::string esito =
            chiave ? "chiave " + codifica_base64(chiave->chiave) : "errore " + chiave.error().testo();
        (void)!::write(risposta[1], esito.data(), esito.size());
        ::_exit(0);
      }
      ::close(risposta[1]);
      figli.push_back({pid, risposta[0]});
    }
    ::close(via[0]);
    ::close(via[1]);
    std::set<std::string> esiti;
    for (const Figlio& figlio : figli) {
      std::string esito;
      char blocco[256];
      for (ssize_t letti; (letti = ::read(figlio.uscita, blocco, sizeof blocco)) > 0;)
        esito.append(blocco, letti);
      ::close(figlio.uscita);
      int stato = 0;
      ::waitpid(figlio.pid, &stato, 0);
      EXPECT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0);
      EXPECT_TRUE(esito.starts_with("chiave ")) << esito;
      esiti.insert(esito);
    }
    EXPECT_EQ(esiti.size(), 1u);
    EXPECT_EQ(esiti, std::set<std::string>{"chiave " + contenuto_di(dati / FILE_CHIAVE)});
    EXPECT_EQ(nomi_in(dati), std::set<std::string>{"local.key"});
  }
}

}  // namespace
}  // namespace mirvessa::storage
