/*
 * Checks when a path counts as inside a directory, whether or not the path exists yet. The test
 * builds a small tree with links leading into the directory, then compares the answer of `dentro`
 * with the expected one for each row of a table. A failed row also prints the path as `risolto`
 * gives it.
 */
#include "file_posix/percorso.h"

#include <gtest/gtest.h>

#include "cartella_di_prova.h"

namespace mirvessa::file_posix {
namespace {

namespace fs = std::filesystem;
using prova::CartellaDiProva;
using prova::scrivi_file;

TEST(Dentro, DopoICollegamentiENomiNonAncoraCreati) {
  CartellaDiProva cartella;
  const fs::path dati = cartella / "dati";
  fs::create_directories(dati / "sotto");
  scrivi_file(dati / "local.key", "k");
  fs::create_directory(cartella / "fuori");
  // Begins with the same letters as `dati`, so comparing the paths as plain text would take it for
  // inside.
  fs::create_directory(cartella / "dati2");
  fs::create_symlink(dati / "local.key", cartella / "fuori" / "chiave.txt");
  // `nuovo.db` is not created: the link dangles, yet where it points decides the answer.
  fs::create_symlink(dati / "nuovo.db", cartella / "fuori" / "pendente.pdf");
  // A relative target is resolved from the directory that holds the link: from `fuori`, `../dati`
  // is `dati`.
  fs::create_symlink("../dati", cartella / "fuori" / "verso_dati");
  struct Caso {
    const char* nome;
    fs::path percorso;
    bool dentro;
  };
  const Caso casi[] = {
      {"la cartella stessa", dati, true},
      {"la cartella con la barra finale", dati.string() + "/", true},
      {"un file che c'è", dati / "local.key", true},
      {"un file che non c'è ancora", dati / "documenti.db", true},
      {"in una sottocartella che non c'è", dati / "manca" / "x.pdf", true},
      {"un collegamento a un file dentro", cartella / "fuori" / "chiave.txt", true},
      {"un collegamento pendente verso dentro", cartella / "fuori" / "pendente.pdf", true},
      {"attraverso un collegamento alla cartella", cartella / "fuori" / "verso_dati" / "preferenze.enc",
       true},
      {"con .. che rientra", cartella / "fuori" / ".." / "dati" / "x", true},
      {"con .. che esce", dati / ".." / "fuori" / "x.pdf", false},
      {"una cartella col nome che comincia uguale", cartella / "dati2" / "x.pdf", false},
      {"fuori", cartella / "fuori" / "x.pdf", false},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(dentro(caso.percorso, dati), caso.dentro) << risolto(caso.percorso);
  }
  // The directory named through a link is the same directory.
  EXPECT_TRUE(dentro(dati / "x", cartella / "fuori" / "verso_dati"));
}

}  // namespace
}  // namespace mirvessa::file_posix
