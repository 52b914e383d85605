// A walk over the characters of a text that never trusts it: an ill-formed byte is read as
// U+FFFD of one byte, so the writers stay sound whatever they are given.
#pragma once

#include <cstddef>
#include <string_view>

namespace mirvessa::export_::interno {

inline constexpr char32_t SOSTITUTO = 0xFFFD;

// The character at `pos` (pos < size) and, in `lunghezza`, its length in bytes.
char32_t leggi_carattere(std::string_view testo, std::size_t pos, std::size_t& lunghezza);

// Calls azione(carattere, inizio, lunghezza) for every character, in order.
template <typename Azione>
void per_ogni_carattere(std::string_view testo, Azione&& azione) {
  std::size_t pos = 0;
  while (pos < testo.size()) {
    std::size_t lunghezza = 1;
    const char32_t carattere = leggi_carattere(testo, pos, lunghezza);
    azione(carattere, pos, lunghezza);
    pos += lunghezza;
  }
}

}  // namespace mirvessa::export_::interno
