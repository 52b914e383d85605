// The operating system's random source, shared by keys, nonces and tokens.
#pragma once

#include <cstdint>
#include <span>

namespace mirvessa::crypto::interno {

// Fills the bytes from getrandom(2); the source is assumed to work, so a failure stops the program.
void riempi_casuale(std::span<std::uint8_t> byte);

}  // namespace mirvessa::crypto::interno
