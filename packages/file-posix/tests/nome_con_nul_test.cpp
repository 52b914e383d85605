// A path with a NUL byte names no file: the C string a system call sees would stop at it and
// reach another file ("a.pdf\0.json" would be "a.pdf"). Every operation refuses it before
// touching anything.
#include <fcntl.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "cartella_di_prova.h"
#include "file_posix/descrittore.h"
#include "file_posix/lettura.h"
#include "file_posix/sostituzione.h"

namespace mirvessa::file_posix {
namespace {

namespace fs = std::filesystem;

TEST(NomeConNul, RifiutatoPrimaDiScrivere) {
  prova::CartellaDiProva cartella;
  prova::scrivi_file(cartella / "a.pdf", "pdf");
  using namespace std::string_literals;
  const fs::path con_nul = cartella.percorso() / "a.pdf\0.json"s;
  const fs::path cartella_con_nul = cartella.percorso() / "nuova\0/sotto"s;
  struct Caso {
    const char* nome;
    std::function<std::expected<void, ErroreFile>()> opera;
  };
  const auto solo_esito = [](const auto& esito) -> std::expected<void, ErroreFile> {
    if (!esito) return std::unexpected(esito.error());
    return {};
  };
  const Caso casi[] = {
      {"sostituisci", [&] { return sostituisci(con_nul, "json", 0644); }},
      {"FileNuovo", [&] { return solo_esito(FileNuovo::crea(con_nul, 0644)); }},
      {"apri", [&] { return solo_esito(apri(con_nul, O_WRONLY | O_CREAT | O_TRUNC, 0644)); }},
      {"leggi_intero", [&] { return solo_esito(leggi_intero(con_nul)); }},
      {"crea_cartelle", [&] { return crea_cartelle(cartella_con_nul, 0700); }},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    const auto esito = caso.opera();
    ASSERT_FALSE(esito);
    EXPECT_EQ(esito.error().codice(), ErroreFile::NOME_CON_NUL);
    EXPECT_EQ(esito.error().testo(),
              "il percorso contiene un carattere nullo, che un nome di file non può contenere");
    EXPECT_EQ(prova::nomi_in(cartella.percorso()), std::set<std::string>{"a.pdf"});
    EXPECT_EQ(prova::contenuto_di(cartella / "a.pdf"), "pdf");
  }
}

}  // namespace
}  // namespace mirvessa::file_posix
