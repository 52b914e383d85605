#include <gtest/gtest.h>

#include "shared_types/utf8.h"

namespace mirvessa::utf8 {
namespace {

TEST(Utf8, PrimoByteNonValido) {
  struct Caso {
    std::string testo;
    std::optional<std::size_t> atteso;
  };
  const Caso casi[] = {
      {"", std::nullopt},      {"città €𝄞", std::nullopt}, {"ab\xff", 2}, {"a\xc0\x80", 1},  // overlong NUL
      {"a\xed\xa0\x80", 1},                                                                  // surrogate
      {"\xf4\x90\x80\x80", 0},                                                               // above U+10FFFF
      {"\xe2\x82", 0},                                                                       // truncated
      {"ok\x80", 2},            // lone continuation
      {"\xf0\x8f\xbf\xbf", 0},  // overlong 4-byte
  };
  for (const Caso& caso : casi) EXPECT_EQ(primo_byte_non_valido(caso.testo), caso.atteso) << caso.testo;
}

// Long runs of ASCII are stepped over in blocks: a bad byte or a character is seen at every place
// of a block and at the end of the text.
TEST(Utf8, PrimoByteNonValidoDopoTantoAscii) {
  for (std::size_t prima = 0; prima < 40; ++prima) {
    for (std::size_t dopo : {std::size_t{0}, std::size_t{1}, std::size_t{17}}) {
      const std::string ascii(prima, 'a');
      const std::string coda(dopo, 'b');
      EXPECT_EQ(primo_byte_non_valido(ascii + "\x80" + coda), prima) << prima << " " << dopo;
      EXPECT_EQ(primo_byte_non_valido(ascii + "\xe2\x82" + coda), prima) << prima << " " << dopo;
      EXPECT_EQ(primo_byte_non_valido(ascii + "città" + coda + "\xff"), prima + 6 + dopo)
          << prima << " " << dopo;
      EXPECT_EQ(primo_byte_non_valido(ascii + "€" + coda), std::nullopt) << prima << " " << dopo;
    }
  }
}

// The run of ASCII ends at the first byte beyond it, wherever it stands in a block, or at the end
// of a text that has none after the start.
TEST(Utf8, FineAscii) {
  for (std::size_t prima = 0; prima < 40; ++prima) {
    const std::string ascii(prima, 'a');
    for (const std::string_view dopo : {"\xc3\xa0", "\x80", "\xffzzzzzzzzzzzzzzzzzzzz"}) {
      const std::string testo = ascii + std::string(dopo) + "\xe2\x82\xac";
      for (std::size_t da = 0; da <= prima; ++da) {
        EXPECT_EQ(fine_ascii(testo, da), prima) << prima << " " << da;
      }
    }
    for (std::size_t da = 0; da <= prima; ++da) EXPECT_EQ(fine_ascii(ascii, da), prima) << prima << " " << da;
  }
}

// The length of the sequence at a byte beyond ASCII, or 0 where validation stops there; a
// sequence cut short by the end of the text is ill-formed even when its bytes so far are right.
TEST(Utf8, SequenzaValida) {
  struct Caso {
    std::string byte;
    std::size_t restanti;
    std::size_t attesa;
  };
  const Caso casi[] = {
      {"\xc3\xa0", 2, 2},         {"\xe2\x82\xac", 3, 3},     {"\xf0\x9d\x84\x9e", 4, 4},
      {"\xc3\xa0x", 3, 2},        {"\xe2\x82\xac", 2, 0},     {"\xf0\x9d\x84\x9e", 3, 0},
      {"\x80\x80", 2, 0},         {"\xc1\xbf", 2, 0},         {"\xe0\x9f\xbf", 3, 0},
      {"\xed\xa0\x80", 3, 0},     {"\xed\x9f\xbf", 3, 3},     {"\xf0\x8f\xbf\xbf", 4, 0},
      {"\xf4\x90\x80\x80", 4, 0}, {"\xf4\x8f\xbf\xbf", 4, 4}, {"\xf5\x80\x80\x80", 4, 0},
      {"\xe2\x82\x41", 3, 0},     {"\xc3\xc3", 2, 0},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(sequenza_valida(reinterpret_cast<const unsigned char*>(caso.byte.data()), caso.restanti),
              caso.attesa)
        << caso.byte;
  }
}

TEST(Utf8, Confini) {
  const std::string testo = "aé€b";  // a(0) é(1,2) €(3,4,5) b(6)
  EXPECT_EQ(confine_precedente(testo, 2), 1u);
  EXPECT_EQ(confine_precedente(testo, 5), 3u);
  EXPECT_EQ(confine_successivo(testo, 4), 6u);
  EXPECT_EQ(confine_successivo(testo, 99), testo.size());
  EXPECT_EQ(avanza(testo, 1), 3u);
  EXPECT_EQ(arretra(testo, 6), 3u);
  std::size_t lunghezza = 0;
  EXPECT_EQ(decodifica(testo, 3, &lunghezza), U'€');
  EXPECT_EQ(lunghezza, 3u);
  EXPECT_EQ(conta_caratteri(testo), 4u);
  std::string scritto;
  for (char32_t c : {U'a', U'é', U'€', U'𝄞'}) aggiungi(scritto, c);
  EXPECT_EQ(scritto, "aé€𝄞");
}

}  // namespace
}  // namespace mirvessa::utf8
