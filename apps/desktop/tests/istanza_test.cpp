#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "cartella_temporanea.h"
#include "desktop/avvio.h"

namespace mirvessa::desktop {
namespace {

namespace fs = std::filesystem;

// One program per data directory: a second start, in another process, finds the first one's
// lock; once the first has ended the directory is free again, and other directories always are.
TEST(IstanzaUnica, UnaPerCartellaDati) {
  storage::prova::CartellaTemporanea cartella;
  const fs::path dati = cartella.percorso() / "annidata" / "dati";
  int pronto[2];
  int fine[2];
  ASSERT_EQ(::pipe(pronto), 0);
  ASSERT_EQ(::pipe(fine), 0);
  const pid_t figlio = ::fork();
  if (figlio == 0) {
    const IstanzaUnica prima = IstanzaUnica::prendi(dati);
    const char segnale = prima.gia_aperta() ? 'x' : 'p';
    (void)!::write(pronto[1], &segnale, 1);
    char attesa = 0;
    (void)!::read(fine[0], &attesa, 1);
    ::_exit(0);
  }
  char segnale = 0;
  ASSERT_EQ(::read(pronto[0], &segnale, 1), 1);
  EXPECT_EQ(segnale, 'p');
  EXPECT_EQ(storage::prova::modo_di(dati), 0700u);
  EXPECT_TRUE(IstanzaUnica::prendi(dati).gia_aperta());
  EXPECT_FALSE(IstanzaUnica::prendi(cartella.percorso() / "altri").gia_aperta());
  EXPECT_FALSE(IstanzaUnica::prendi(std::nullopt).gia_aperta());

  (void)!::write(fine[1], "f", 1);
  int stato = 0;
  ::waitpid(figlio, &stato, 0);
  EXPECT_FALSE(IstanzaUnica::prendi(dati).gia_aperta());
  for (int fd : {pronto[0], pronto[1], fine[0], fine[1]}) ::close(fd);
}

}  // namespace
}  // namespace mirvessa::desktop
