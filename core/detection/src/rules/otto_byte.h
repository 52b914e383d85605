// Questions asked of eight ASCII bytes at once, held in one 64-bit word: each answer sets the high
// bit of the bytes it holds for.
#pragma once

#include <cstdint>

namespace mirvessa::detection::rules::otto_byte {

constexpr std::uint64_t OGNI_BYTE = 0x0101010101010101ULL;
constexpr std::uint64_t BIT_ALTI = 0x80 * OGNI_BYTE;

// The high bit of each byte of `otto` that is `soglia` or more; requires bytes below 0x80, so
// that no sum carries into the next byte.
constexpr std::uint64_t almeno(std::uint64_t otto, unsigned soglia) {
  return (otto + (0x80 - soglia) * OGNI_BYTE) & BIT_ALTI;
}

}  // namespace mirvessa::detection::rules::otto_byte
