/*
 * Checks that the lock excludes both another process and a second open in the same process. A
 * forked child takes the lock and holds it while the parent tries; two pipes set the order, one
 * saying that the lock is held, the other telling the child to finish.
 */
#include "file_posix/blocco.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cartella_di_prova.h"

namespace mirvessa::file_posix {
namespace {

using prova::CartellaDiProva;

TEST(BloccoFile, EsclusivoFraProcessiEFraDescrittori) {
  CartellaDiProva cartella;
  const auto file = cartella / ".vocabolario.enc.lock";
  int pronto[2];
  int fine[2];
  ASSERT_EQ(::pipe(pronto), 0);
  ASSERT_EQ(::pipe(fine), 0);
  const pid_t figlio = ::fork();
  if (figlio == 0) {
    // The child opens the file after the fork, so the lock belongs to its own open and is not
    // shared with the parent.
    auto blocco = BloccoFile::prendi(file);
    char segnale = blocco ? 'p' : 'x';
    (void)!::write(pronto[1], &segnale, 1);
    (void)!::read(fine[0], &segnale, 1);  // held until the parent lets go
    ::_exit(0);
  }
  char segnale = 0;
  ASSERT_EQ(::read(pronto[0], &segnale, 1), 1);
  ASSERT_EQ(segnale, 'p');
  auto occupato = BloccoFile::prova(file);
  ASSERT_TRUE(occupato) << occupato.error().testo();
  EXPECT_FALSE(occupato->has_value());

  (void)!::write(fine[1], "f", 1);
  int stato = 0;
  ::waitpid(figlio, &stato, 0);
  // The child has been waited for, so its descriptors are closed and its lock is gone.
  auto libero = BloccoFile::prova(file);
  ASSERT_TRUE(libero && libero->has_value());
  // A second holder in the same process waits as well.
  auto secondo = BloccoFile::prova(file);
  ASSERT_TRUE(secondo);
  EXPECT_FALSE(secondo->has_value());
  libero->reset();
  auto terzo = BloccoFile::prova(file);
  ASSERT_TRUE(terzo);
  EXPECT_TRUE(terzo->has_value());
  for (int fd : {pronto[0], pronto[1], fine[0], fine[1]}) ::close(fd);
}

}  // namespace
}  // namespace mirvessa::file_posix
