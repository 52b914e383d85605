/*
 * Checks the block operations against a plain loop over single bytes. A table of questions pairs
 * each operation, in its SSE2 and portable forms, with a predicate on one byte; the first test
 * asks them all at every offset of a few texts and compares bit masks. The other two tests do the
 * same for the sixty-four-byte reads, first near the end of a text and then with several questions
 * at once. In every mask bit i answers for the byte i places after the start.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "blocchi.h"

namespace mirvessa::detection::blocchi {
namespace {

// Each question asked of both forms of a block (SSE2 where the build has it, and the plain one),
// and what it answers for one byte.
struct Domanda {
  // Printed with the offset when an assertion fails, to tell which question went wrong.
  const char* nome;
  // Reads a whole block from the pointer, so the caller must leave BYTE_DEL_BLOCCO readable bytes
  // there. In a build without SSE2 it holds the portable form too.
  std::function<unsigned(const char*)> sse2;
  std::function<unsigned(const char*)> portabile;
  // The reference answer, written without any block operation so that it cannot share a mistake
  // with them.
  std::function<bool(unsigned char)> per_byte;
};

// chiedi has to be a generic callable: it is instantiated for each block type, and what it returns
// must offer bit().
template <class Chiedi>
Domanda domanda(const char* nome, Chiedi chiedi, std::function<bool(unsigned char)> per_byte) {
#if defined(__SSE2__)
  const auto sse2 = [chiedi](const char* byte) { return chiedi(sse2::Sedici::leggi(byte)).bit(); };
#else
  // Keeps the field filled where SSE2 is missing; the test then compares the portable form twice
  // and needs no condition of its own.
  const auto sse2 = [chiedi](const char* byte) { return chiedi(portabile::Sedici::leggi(byte)).bit(); };
#endif
  const auto piana = [chiedi](const char* byte) { return chiedi(portabile::Sedici::leggi(byte)).bit(); };
  return {nome, sse2, piana, std::move(per_byte)};
}

// The limits sit where block code tends to go wrong. SSE2 compares bytes as signed, so a range
// such as 0x70 to 0x90 crosses from positive to negative, and 0, 0x7F, 0x80 and 0xFF are the
// extremes. A block just read, with no question asked, gives the top bit of each byte, hence the
// predicate c >= 0x80. With | 0x20, '@' becomes 0x60 and '[' becomes 0x7B, just outside 'a' to
// 'z'.
std::vector<Domanda> domande() {
  return {
      domanda(
          "byte letti", [](auto b) { return b; }, [](unsigned char c) { return c >= 0x80; }),
      domanda(
          "uguali '_'", [](auto b) { return b.uguali('_'); }, [](unsigned char c) { return c == '_'; }),
      domanda(
          "uguali 0", [](auto b) { return b.uguali(0); }, [](unsigned char c) { return c == 0; }),
      domanda(
          "uguali 0x80", [](auto b) { return b.uguali(0x80); }, [](unsigned char c) { return c == 0x80; }),
      domanda(
          "uguali 0xFF", [](auto b) { return b.uguali(0xFF); }, [](unsigned char c) { return c == 0xFF; }),
      domanda(
          "uguali a un blocco ripetuto", [](auto b) { return b.uguali(decltype(b)::ripetuto(0xE2)); },
          [](unsigned char c) { return c == 0xE2; }),
      domanda(
          "tra '0' e '9'", [](auto b) { return b.tra('0', '9'); },
          [](unsigned char c) { return c >= '0' && c <= '9'; }),
      domanda(
          "tra 0x09 e 0x0D", [](auto b) { return b.tra(0x09, 0x0D); },
          [](unsigned char c) { return c >= 0x09 && c <= 0x0D; }),
      domanda(
          "tra 0x70 e 0x90 (attraverso il segno)", [](auto b) { return b.tra(0x70, 0x90); },
          [](unsigned char c) { return c >= 0x70 && c <= 0x90; }),
      domanda(
          "tra 0 e 0xFF", [](auto b) { return b.tra(0, 0xFF); }, [](unsigned char) { return true; }),
      domanda(
          "tra 0xFF e 0xFF", [](auto b) { return b.tra(0xFF, 0xFF); },
          [](unsigned char c) { return c == 0xFF; }),
      domanda(
          "lettere ASCII con | 0x20", [](auto b) { return (b | 0x20).tra('a', 'z'); },
          [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }),
      domanda(
          "almeno 0", [](auto b) { return b.almeno(0); }, [](unsigned char) { return true; }),
      domanda(
          "almeno 0x80", [](auto b) { return b.almeno(0x80); }, [](unsigned char c) { return c >= 0x80; }),
      domanda(
          "almeno 0xC0", [](auto b) { return b.almeno(0xC0); }, [](unsigned char c) { return c >= 0xC0; }),
      domanda(
          "almeno 0xFF", [](auto b) { return b.almeno(0xFF); }, [](unsigned char c) { return c == 0xFF; }),
      domanda(
          "almeno 0x7F", [](auto b) { return b.almeno(0x7F); }, [](unsigned char c) { return c >= 0x7F; }),
      domanda(
          "primi di più byte tranne il latino", [](auto b) { return b.almeno(0xC0).tranne(b.uguali(0xC3)); },
          [](unsigned char c) { return c >= 0xC0 && c != 0xC3; }),
      domanda(
          "cifre o segni", [](auto b) { return b.tra('0', '9') | b.uguali('+') | b.uguali('('); },
          [](unsigned char c) { return (c >= '0' && c <= '9') || c == '+' || c == '('; }),
      domanda(
          "maiuscole tranne Z", [](auto b) { return b.tra('A', 'Z').tranne(b.uguali('Z')); },
          [](unsigned char c) { return c >= 'A' && c < 'Z'; }),
      domanda(
          "|= accumula",
          [](auto b) {
            // A value-initialised block has no byte chosen, so the accumulation starts from the
            // empty set.
            auto scelti = decltype(b){};
            scelti |= b.uguali('x');
            scelti |= b.uguali('*');
            return scelti;
          },
          [](unsigned char c) { return c == 'x' || c == '*'; }),
      domanda(
          "nessuno", [](auto b) { return decltype(b){} & b; }, [](unsigned char) { return false; }),
      domanda(
          "tranne sui byte letti", [](auto b) { return b.tranne(b.almeno(0xF0)); },
          [](unsigned char c) { return c >= 0x80 && c < 0xF0; }),
  };
}

// Texts that put every byte value at every place of a block (the two ends among them), read at
// every alignment, and random texts for the combinations.
std::vector<std::string> testi() {
  // The second round lets a block run over from 0xFF to 0x00, and gives the low values a place
  // late in a block: 0 comes last in the block that starts at 241.
  std::string ogni_byte;
  for (int giro = 0; giro < 2; ++giro) {
    for (unsigned b = 0; b < 256; ++b) ogni_byte.push_back(static_cast<char>(b));
  }
  std::string confini;  // the bytes on either side of each class's limits, in runs
  for (const unsigned char b :
       {0x00, 0x08, 0x09, 0x0D, 0x0E, 0x2F, 0x30, 0x39, 0x3A, 0x40, 0x41, 0x5A, 0x5B, 0x5F, 0x60,
        0x61, 0x7A, 0x7B, 0x7E, 0x7F, 0x80, 0xBF, 0xC0, 0xC2, 0xC3, 0xC4, 0xE2, 0xFE, 0xFF}) {
    // Seventeen is one more than a block, so some blocks lie wholly inside a run while others
    // straddle two neighbouring values.
    confini.append(17, static_cast<char>(b));
  }
  // The fixed seed gives the same text at every run, so a failure can be repeated.
  std::mt19937 caso(64);
  std::string casuale(4096, '\0');
  for (char& c : casuale) c = static_cast<char>(caso() & 0xFF);
  return {ogni_byte, confini, casuale};
}

TEST(Blocchi, OgniDomandaComeByteAByte) {
  for (const Domanda& d : domande()) {
    for (const std::string& testo : testi()) {
      // The bound keeps the last block inside the text, as these reads take a bare pointer and no
      // length.
      for (std::size_t pos = 0; pos + BYTE_DEL_BLOCCO <= testo.size(); ++pos) {
        unsigned atteso = 0;
        for (std::size_t i = 0; i < BYTE_DEL_BLOCCO; ++i) {
          if (d.per_byte(static_cast<unsigned char>(testo[pos + i]))) atteso |= 1U << i;
        }
        // Comparing whole masks also requires the bits above the block to be zero.
        ASSERT_EQ(d.portabile(testo.data() + pos), atteso) << d.nome << " a " << pos;
        ASSERT_EQ(d.sse2(testo.data() + pos), atteso) << d.nome << " a " << pos;
      }
    }
  }
}

// The sixty-four-byte walks near the end of a text: for every length up to 130 and every start,
// the bits are those of the bytes there, none past the end, the same in both forms.
TEST(Blocchi, SessantaquattroByteFinoAllaFine) {
  const auto cifra_o_alto = [](auto b) { return b.tra('0', '9') | b.almeno(0x80); };
  const auto per_byte = [](unsigned char c) { return (c >= '0' && c <= '9') || c >= 0x80; };
  // Split in two because a hex escape takes every hex digit that follows: "\xFF0" would be read as
  // one escape.
  constexpr std::string_view MOTIVO =
      "7a\xC3\xA8 9\xFF"
      "0z";
  for (std::size_t lunghezza = 0; lunghezza <= 130; ++lunghezza) {
    std::string testo;
    // The motif has nine bytes and a step of 7 shares no factor with 9, so all of them come up in
    // turn; adding the length shifts the starting point from one text to the next.
    for (std::size_t i = 0; i < lunghezza; ++i) testo.push_back(MOTIVO[(i * 7 + lunghezza) % MOTIVO.size()]);
    // Includes the start equal to the length, where nothing is left to read and the mask must be
    // 0.
    for (std::size_t da = 0; da <= lunghezza; ++da) {
      std::uint64_t atteso = 0;
      // Stops at 64 bytes, beyond which the shift would be undefined. With length 70 and start 10,
      // sixty bytes remain and bits 60 to 63 must stay clear.
      for (std::size_t i = da; i < lunghezza && i - da < 64; ++i) {
        if (per_byte(static_cast<unsigned char>(testo[i]))) atteso |= std::uint64_t{1} << (i - da);
      }
      ASSERT_EQ(bit_dei_64<portabile::Sedici>(testo, da, cifra_o_alto), atteso) << lunghezza << " da " << da;
      ASSERT_EQ(bit_dei_64(testo, da, cifra_o_alto), atteso) << lunghezza << " da " << da;
    }
  }
}

// Several questions over the same sixty-four bytes answer as each one alone.
TEST(Blocchi, PiuDomandeInUnaLettura) {
  // Fifteen bytes more than one reading, so that the last start, 15, still has 64 bytes ahead of
  // it.
  std::string testo(64 + 15, 'a');
  for (std::size_t i = 0; i < testo.size(); i += 3) testo[i] = static_cast<char>('0' + i % 10);
  testo[0] = '\xC3';
  testo[63] = '+';
  testo[64] = '5';  // past the sixty-four: never read
  // Moving the start changes what the window holds: from 1 on, the byte at 0 drops out, the '5' at
  // 64 comes in, and the '+' moves down to bit 63 - da.
  for (std::size_t da = 0; da < 16; ++da) {
    const char* byte = testo.data() + da;
    const auto cifra = [](auto b) { return b.tra('0', '9'); };
    const auto alto = [](auto b) { return b; };
    const auto segno = [](auto b) { return b.uguali('+'); };
    // The answers come back in the order of the questions.
    const auto [cifre, alti, segni] = segnati_nei_64(byte, cifra, alto, segno);
    EXPECT_EQ(cifre, segnati_nei_64(byte, cifra)[0]);
    EXPECT_EQ(alti, segnati_nei_64(byte, alto)[0]);
    EXPECT_EQ(segni, segnati_nei_64(byte, segno)[0]);
    // The joint answer is also held against the portable form, which ties the two forms together
    // here as well.
    EXPECT_EQ(cifre, segnati_nei_64<portabile::Sedici>(byte, cifra)[0]);
    EXPECT_EQ(alti, segnati_nei_64<portabile::Sedici>(byte, alto)[0]);
    EXPECT_EQ(segni, segnati_nei_64<portabile::Sedici>(byte, segno)[0]);
  }
  // From the start of the text, the '+' at 63 must land on the top bit and the 0xC3 at 0 on the
  // lowest.
  EXPECT_EQ(segnati_nei_64(testo.data(), [](auto b) { return b.uguali('+'); })[0], std::uint64_t{1} << 63);
  EXPECT_EQ(segnati_nei_64(testo.data(), [](auto b) { return b; })[0], 1U);
}

}  // namespace
}  // namespace mirvessa::detection::blocchi
