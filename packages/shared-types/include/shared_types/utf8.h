// UTF-8 helpers shared by every module: validation and walks along character boundaries.
//
// All positions are byte offsets into the given text. Pure functions; safe from any thread.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace mirvessa::utf8 {

// Byte offset of the first byte that does not start a well-formed UTF-8 sequence
// (overlong forms, surrogates and values above U+10FFFF are ill-formed), or nullopt when
// the whole text is valid.
std::optional<std::size_t> primo_byte_non_valido(std::string_view testo);

inline bool valido(std::string_view testo) {
  return !primo_byte_non_valido(testo).has_value();
}

// True when `byte` is a continuation byte (0x80..0xBF).
inline bool continuazione(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length (2 to 4) of the well-formed sequence that starts at `byte`, a byte from 0x80 up with
// `restanti` bytes from it to the end of the text; 0 when the sequence is ill-formed or cut short.
// Inline: the validation and the JSON writer call it for every character beyond ASCII.
inline std::size_t sequenza_valida(const unsigned char* byte, std::size_t restanti) {
  const unsigned char primo = byte[0];
  std::size_t lunghezza = 0;
  unsigned char minimo = 0x80;
  unsigned char massimo = 0xBF;
  if (primo >= 0xC2 && primo <= 0xDF) {
    lunghezza = 2;
  } else if (primo >= 0xE0 && primo <= 0xEF) {
    lunghezza = 3;
    if (primo == 0xE0) minimo = 0xA0;   // overlong
    if (primo == 0xED) massimo = 0x9F;  // surrogates
  } else if (primo >= 0xF0 && primo <= 0xF4) {
    lunghezza = 4;
    if (primo == 0xF0) minimo = 0x90;   // overlong
    if (primo == 0xF4) massimo = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (lunghezza > restanti) return 0;
  if (byte[1] < minimo || byte[1] > massimo) return 0;
  for (std::size_t k = 2; k < lunghezza; ++k) {
    if (!continuazione(byte[k])) return 0;
  }
  return lunghezza;
}

// The first place at or after `pos` that holds a byte from 0x80 up, or the length of the text:
// the end of the run of ASCII from `pos`. Inline: the validation walks every text with it.
inline std::size_t fine_ascii(std::string_view testo, std::size_t pos) {
  const auto* byte = reinterpret_cast<const unsigned char*>(testo.data());
  const std::size_t n = testo.size();
  // Sixteen bytes at a time, as two words; the first byte of the text is the lowest of a word
  // once read as little-endian.
  constexpr std::uint64_t ALTI = 0x8080808080808080ull;
  const auto alti = [&](std::size_t da) {
    std::uint64_t otto = 0;
    std::memcpy(&otto, byte + da, 8);
    if constexpr (std::endian::native == std::endian::big) otto = std::byteswap(otto);
    return otto & ALTI;
  };
  for (; pos + 16 <= n; pos += 16) {
    if (const std::uint64_t prima = alti(pos); prima != 0) {
      return pos + static_cast<std::size_t>(std::countr_zero(prima)) / 8;
    }
    if (const std::uint64_t seconda = alti(pos + 8); seconda != 0) {
      return pos + 8 + static_cast<std::size_t>(std::countr_zero(seconda)) / 8;
    }
  }
  while (pos < n && byte[pos] < 0x80) ++pos;
  return pos;
}

// True when `pos` is 0, the length of the text, or the first byte of a character.
bool confine(std::string_view testo, std::size_t pos);

// Greatest character boundary <= pos (pos past the end counts as the end).
std::size_t confine_precedente(std::string_view testo, std::size_t pos);

// Least character boundary >= pos; the length of the text when pos is at or past the end.
std::size_t confine_successivo(std::string_view testo, std::size_t pos);

// The three walks below run inside the recognisers' innermost loops, so they are inline.

// Start of the character after the one that starts at `pos`. Requires valid UTF-8 and pos < size.
inline std::size_t avanza(std::string_view testo, std::size_t pos) {
  ++pos;
  while (pos < testo.size() && continuazione(static_cast<unsigned char>(testo[pos]))) ++pos;
  return pos;
}

// Start of the character before `pos`. Requires valid UTF-8 and pos > 0.
inline std::size_t arretra(std::string_view testo, std::size_t pos) {
  --pos;
  while (pos > 0 && continuazione(static_cast<unsigned char>(testo[pos]))) --pos;
  return pos;
}

// Decodes the character starting at `pos`; `lunghezza` receives its length in bytes.
// Requires valid UTF-8 and pos < size.
inline char32_t decodifica(std::string_view testo, std::size_t pos, std::size_t* lunghezza = nullptr) {
  const auto* byte = reinterpret_cast<const unsigned char*>(testo.data()) + pos;
  char32_t c = byte[0];
  std::size_t n = 1;
  if (c >= 0xF0) {
    c = ((c & 0x07) << 18) | ((byte[1] & 0x3F) << 12) | ((byte[2] & 0x3F) << 6) | (byte[3] & 0x3F);
    n = 4;
  } else if (c >= 0xE0) {
    c = ((c & 0x0F) << 12) | ((byte[1] & 0x3F) << 6) | (byte[2] & 0x3F);
    n = 3;
  } else if (c >= 0xC0) {
    c = ((c & 0x1F) << 6) | (byte[1] & 0x3F);
    n = 2;
  }
  if (lunghezza != nullptr) *lunghezza = n;
  return c;
}

// Appends the UTF-8 form of `carattere` (a Unicode scalar value).
void aggiungi(std::string& destinazione, char32_t carattere);

// Number of characters (Unicode scalar values). Requires valid UTF-8.
std::size_t conta_caratteri(std::string_view testo);

}  // namespace mirvessa::utf8
