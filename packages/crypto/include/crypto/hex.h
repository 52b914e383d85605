// Lower-case hexadecimal text of bytes. Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace mirvessa::crypto {

// Two digits per byte from "0123456789abcdef", high nibble first.
std::string hex_di(std::span<const std::uint8_t> byte);

}  // namespace mirvessa::crypto
