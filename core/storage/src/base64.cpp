/*
 * Converts bytes to Base64 text and back, accepting only the one spelling the encoder itself would
 * produce. Both directions work on 24-bit blocks, three bytes against four characters, and the
 * decoder looks characters up in an inverse table built at compile time from the encoder's
 * alphabet. Decoding stops at the first fault and returns a message instead of partial bytes.
 */
#include "storage/base64.h"

#include <array>

#include <fmt/format.h>

namespace mirvessa::storage {
namespace {

constexpr std::string_view ALFABETO = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> tabella_inversa() {
  std::array<std::int8_t, 256> tabella{};
  // Zero is the value of 'A', so characters outside the alphabet need a negative mark; '=' gets it
  // too.
  for (auto& valore : tabella) valore = -1;
  for (std::size_t i = 0; i < ALFABETO.size(); ++i) {
    tabella[static_cast<unsigned char>(ALFABETO[i])] = static_cast<std::int8_t>(i);
  }
  return tabella;
}
constexpr auto INVERSA = tabella_inversa();

}  // namespace

std::string codifica_base64(std::span<const std::uint8_t> byte) {
  std::string testo;
  testo.reserve((byte.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as a sum because `byte.size() - 3` would wrap around for inputs shorter than three
  // bytes.
  for (; i + 3 <= byte.size(); i += 3) {
    const std::uint32_t blocco =
        (std::uint32_t{byte[i]} << 16) | (std::uint32_t{byte[i + 1]} << 8) | byte[i + 2];
    testo += ALFABETO[(blocco >> 18) & 63];
    testo += ALFABETO[(blocco >> 12) & 63];
    testo += ALFABETO[(blocco >> 6) & 63];
    testo += ALFABETO[blocco & 63];
  }
  const std::size_t resto = byte.size() - i;
  // One byte left: 0x41 becomes 0x410000, whose top two sextets are 16 and 16, giving "QQ==".
  if (resto == 1) {
    const std::uint32_t blocco = std::uint32_t{byte[i]} << 16;
    testo += ALFABETO[(blocco >> 18) & 63];
    testo += ALFABETO[(blocco >> 12) & 63];
    testo += "==";
  } else if (resto == 2) {
    const std::uint32_t blocco = (std::uint32_t{byte[i]} << 16) | (std::uint32_t{byte[i + 1]} << 8);
    testo += ALFABETO[(blocco >> 18) & 63];
    testo += ALFABETO[(blocco >> 12) & 63];
    testo += ALFABETO[(blocco >> 6) & 63];
    testo += '=';
  }
  return testo;
}

std::expected<std::vector<std::uint8_t>, std::string> decodifica_base64(std::string_view testo) {
  // This also keeps every four-character read below in bounds; empty text passes and decodes to no
  // bytes.
  if (testo.size() % 4 != 0) {
    return std::unexpected(
        fmt::format("lunghezza non valida ({} caratteri, non multipla di 4)", testo.size()));
  }
  std::vector<std::uint8_t> byte;
  byte.reserve(testo.size() / 4 * 3);
  for (std::size_t gruppo = 0; gruppo < testo.size(); gruppo += 4) {
    const bool ultimo = gruppo + 4 == testo.size();
    std::uint32_t blocco = 0;
    std::size_t riempimento = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char carattere = testo[gruppo + k];
      if (carattere == '=') {
        // Padding: only in the last group, only in its last two places, and nothing after it.
        if (!ultimo || k < 2)
          return std::unexpected(fmt::format("riempimento fuori posto in posizione {}", gruppo + k));
        ++riempimento;
        // Shifting in zeros keeps the data at the top of the 24 bits, so the byte extraction below
        // is the same with or without padding.
        blocco <<= 6;
        continue;
      }
      // The position reported is that of the '=' before this character: "QQ=A" gives 2.
      if (riempimento > 0)
        return std::unexpected(fmt::format("riempimento fuori posto in posizione {}", gruppo + k - 1));
      const std::int8_t valore = INVERSA[static_cast<unsigned char>(carattere)];
      if (valore < 0) return std::unexpected(fmt::format("carattere non valido in posizione {}", gruppo + k));
      blocco = (blocco << 6) | static_cast<std::uint32_t>(valore);
    }
    // Bits that no output byte carries must be zero, or several texts would decode to the same
    // bytes: "QQ==" gives 0x41, while "QR==" leaves 0x1000 and is refused at position 1.
    if ((riempimento == 1 && (blocco & 0xFF) != 0) || (riempimento == 2 && (blocco & 0xFFFF) != 0)) {
      return std::unexpected(fmt::format("bit finali non nulli in posizione {}", gruppo + 3 - riempimento));
    }
    byte.push_back(static_cast<std::uint8_t>(blocco >> 16));
    if (riempimento < 2) byte.push_back(static_cast<std::uint8_t>(blocco >> 8));
    if (riempimento < 1) byte.push_back(static_cast<std::uint8_t>(blocco));
  }
  return byte;
}

}  // namespace mirvessa::storage
