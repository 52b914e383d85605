// Unicode character classes and case mapping (ICU), as the recognisers define them.
//
// Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace mirvessa::unicode {

bool spazio(char32_t c);           // White_Space property (U+00A0 included)
bool alfabetico(char32_t c);       // Alphabetic property
bool numerico(char32_t c);         // general category Nd, Nl or No
bool lettera(char32_t c);          // ASCII letter or Alphabetic
bool lettera_o_cifra(char32_t c);  // letter, ASCII digit or numeric
bool maiuscola(char32_t c);        // Uppercase property
bool minuscola(char32_t c);        // Lowercase property

// The text without the White_Space characters at its two ends. Requires valid UTF-8.
std::string_view senza_spazi_ai_bordi(std::string_view testo);

// Full case mapping in the root locale. Requires valid UTF-8.
std::string minuscolo(std::string_view testo);
std::string maiuscolo(std::string_view testo);

}  // namespace mirvessa::unicode
