// Unicode character classes and case mapping (ICU), as the recognisers define them.
//
// Pure; safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shared_types/utf8.h"

namespace mirvessa::unicode {

bool spazio(char32_t c);           // White_Space property (U+00A0 included)
bool alfabetico(char32_t c);       // Alphabetic property
bool numerico(char32_t c);         // general category Nd, Nl or No
bool lettera(char32_t c);          // ASCII letter or Alphabetic
bool lettera_o_cifra(char32_t c);  // letter, ASCII digit or numeric
bool maiuscola(char32_t c);        // Uppercase property
bool minuscola(char32_t c);        // Lowercase property

// `spazio` of an ASCII byte (tab to carriage return, and the space).
constexpr bool spazio_ascii(unsigned char byte) {
  return byte == ' ' || (byte >= 0x09 && byte <= 0x0D);
}

// `spazio` of the character at `pos` of valid UTF-8, and its length in `lunghezza` when given. An
// ASCII byte, the common case, is tested without decoding it.
inline bool spazio_a(std::string_view testo, std::size_t pos, std::size_t* lunghezza = nullptr) {
  const auto byte = static_cast<unsigned char>(testo[pos]);
  if (byte < 0x80) {
    if (lunghezza != nullptr) *lunghezza = 1;
    return spazio_ascii(byte);
  }
  return spazio(utf8::decodifica(testo, pos, lunghezza));
}

// The text without the White_Space characters at its two ends. Requires valid UTF-8.
std::string_view senza_spazi_ai_bordi(std::string_view testo);

// Full case mapping in the root locale. Requires valid UTF-8.
std::string minuscolo(std::string_view testo);
std::string maiuscolo(std::string_view testo);

}  // namespace mirvessa::unicode
