#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "desktop/trascinamento.h"

namespace mirvessa::desktop {
namespace {

TEST(Trascinamento, PercorsiLocaliDaUnElencoDiUri) {
  struct Caso {
    std::string_view elenco;
    std::vector<std::string> percorsi;
  };
  const Caso casi[] = {
      {"file:///dati/a%20b/c%C3%A0.txt\r\n", {"/dati/a b/cà.txt"}},
      {"file:///a.txt\r\nhttps://example.org/b.txt\r\nfile:///c.txt", {"/a.txt", "/c.txt"}},
      {"# un commento\r\nFILE://localhost/x/y.pdf\r\n", {"/x/y.pdf"}},
      {"file:/solo/una/barra\n", {"/solo/una/barra"}},
      // Another machine's file, a relative one, a bad or NUL escape: none is a path here.
      {"file://server/condiviso/a.txt\r\nfile:relativo.txt\r\nfile:///a%2\r\nfile:///a%00b\r\n", {}},
      {"smb://server/a.txt\r\n\r\n", {}},
      {"", {}},
  };
  for (const Caso& caso : casi) EXPECT_EQ(percorsi_trascinati(caso.elenco), caso.percorsi) << caso.elenco;
}

}  // namespace
}  // namespace mirvessa::desktop
