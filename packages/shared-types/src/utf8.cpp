/*
 * Validates UTF-8, finds character boundaries, encodes code points and counts them. Apart from
 * validation, the functions only tell continuation bytes from others, so they rely on text already
 * being valid to land on real characters.
 */
#include "shared_types/utf8.h"

namespace mirvessa::utf8 {

std::optional<std::size_t> primo_byte_non_valido(std::string_view testo) {
  const auto* byte = reinterpret_cast<const unsigned char*>(testo.data());
  const std::size_t n = testo.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b0 = byte[i];
    if (b0 < 0x80) {
      i = fine_ascii(testo, i + 1);
      continue;
    }
    // Zero marks a malformed or cut sequence, and its first byte's offset is the answer.
    const std::size_t lunghezza = sequenza_valida(byte + i, n - i);
    if (lunghezza == 0) return i;
    i += lunghezza;
  }
  return std::nullopt;
}

bool confine(std::string_view testo, std::size_t pos) {
  // The end of the text is a boundary, and must be settled before `testo[pos]` is read.
  if (pos == 0 || pos == testo.size()) return true;
  if (pos > testo.size()) return false;
  return !continuazione(static_cast<unsigned char>(testo[pos]));
}

std::size_t confine_precedente(std::string_view testo, std::size_t pos) {
  // Positions past the end are clamped. Inside `à` at bytes 0–2, position 1 moves back to 0 here
  // and forward to 2 in `confine_successivo`.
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
    // U+00E8 gives C3 A8: 0xE8 >> 6 is 3, and its low six bits are 0x28.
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
    // Counts code points, so a combining accent counts separately from its letter.
    if (!continuazione(static_cast<unsigned char>(byte))) ++conteggio;
  }
  return conteggio;
}

}  // namespace mirvessa::utf8
