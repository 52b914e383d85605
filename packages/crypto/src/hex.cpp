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

}  // namespace mirvessa::crypto
