/*
 * Converts bytes to lower-case hex text and back, with no state shared between the two directions.
 * Writing accepts any bytes, while reading returns nullopt for an odd length or a character that
 * is not a hex digit.
 */
#include "crypto/hex.h"

namespace mirvessa::crypto {

std::string hex_di(std::span<const std::uint8_t> byte) {
  static constexpr char CIFRE[] = "0123456789abcdef";
  std::string testo;
  testo.reserve(byte.size() * 2);
  for (const std::uint8_t valore : byte) {
    testo.push_back(CIFRE[valore >> 4]);
    testo.push_back(CIFRE[valore & 0x0F]);
  }
  return testo;
}

std::optional<std::vector<std::uint8_t>> da_hex(std::string_view testo) {
  const auto cifra = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Checked first so that testo[i + 1] in the loop stays in range.
  if (testo.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> byte;
  byte.reserve(testo.size() / 2);
  for (std::size_t i = 0; i < testo.size(); i += 2) {
    const int alta = cifra(testo[i]);
    const int bassa = cifra(testo[i + 1]);
    if (alta < 0 || bassa < 0) return std::nullopt;
    // The first digit fills the upper four bits: "fF" gives 15 << 4 | 15 = 255.
    byte.push_back(static_cast<std::uint8_t>(alta << 4 | bassa));
  }
  return byte;
}

}  // namespace mirvessa::crypto
