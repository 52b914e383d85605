#include "shared_types/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace mirvessa::utf8 {

std::optional<std::size_t> primo_byte_non_valido(std::string_view testo) {
  const auto* byte = reinterpret_cast<const unsigned char*>(testo.data());
  const std::size_t n = testo.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b0 = byte[i];
    if (b0 < 0x80) {
      ++i;
      // Runs of ASCII are stepped over sixteen bytes at a time, up to the first byte that is not
      // ASCII (the lowest byte of a word read on this little-endian machine comes first).
      constexpr std::uint64_t ALTI = 0x8080808080808080ull;
      while (i + 16 <= n) {
        std::uint64_t prima = 0;
        std::uint64_t seconda = 0;
        std::memcpy(&prima, byte + i, 8);
        std::memcpy(&seconda, byte + i + 8, 8);
        if ((prima & ALTI) != 0) {
          i += static_cast<std::size_t>(std::countr_zero(prima & ALTI)) / 8;
          break;
        }
        if ((seconda & ALTI) != 0) {
          i += 8 + static_cast<std::size_t>(std::countr_zero(seconda & ALTI)) / 8;
          break;
        }
        i += 16;
      }
      continue;
    }
    const std::size_t lunghezza = sequenza_valida(byte + i, n - i);
    if (lunghezza == 0) return i;
    i += lunghezza;
  }
  return std::nullopt;
}

bool confine(std::string_view testo, std::size_t pos) {
  if (pos == 0 || pos == testo.size()) return true;
  if (pos > testo.size()) return false;
  return !continuazione(static_cast<unsigned char>(testo[pos]));
}

std::size_t confine_precedente(std::string_view testo, std::size_t pos) {
  if (pos >= testo.size()) return testo.size();
  while (pos > 0 && continuazione(static_cast<unsigned char>(testo[pos]))) --pos;
  return pos;
}

std::size_t confine_successivo(std::string_view testo, std::size_t pos) {
  if (pos >= testo.size()) return testo.size();
  while (pos < testo.size() && continuazione(static_cast<unsigned char>(testo[pos]))) ++pos;
  return pos;
}

void aggiungi(std::string& destinazione, char32_t c) {
  if (c < 0x80) {
    destinazione += static_cast<char>(c);
  } else if (c < 0x800) {
    destinazione += static_cast<char>(0xC0 | (c >> 6));
    destinazione += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    destinazione += static_cast<char>(0xE0 | (c >> 12));
    destinazione += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    destinazione += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    destinazione += static_cast<char>(0xF0 | (c >> 18));
    destinazione += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    destinazione += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    destinazione += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::size_t conta_caratteri(std::string_view testo) {
  std::size_t conteggio = 0;
  for (const char byte : testo) {
    if (!continuazione(static_cast<unsigned char>(byte))) ++conteggio;
  }
  return conteggio;
}

}  // namespace mirvessa::utf8
