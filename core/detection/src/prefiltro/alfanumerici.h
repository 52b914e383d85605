// The bytes that make the prefilter's words, for its two halves (the conditions read from a source
// and the index of a text): ASCII letters and digits, compared in lower case.
//
// Internal to the prefilter. Pure.
#pragma once

namespace mirvessa::detection::prefiltro {

constexpr bool alfanumerico(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

constexpr char minuscola(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace mirvessa::detection::prefiltro
