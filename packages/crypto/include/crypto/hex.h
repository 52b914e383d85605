// Lower-case hexadecimal text of bytes. Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirvessa::crypto {

// Two digits per byte from "0123456789abcdef", high nibble first.
std::string hex_di(std::span<const std::uint8_t> byte);

// The bytes of an even number of hexadecimal digits in either case; nothing for any other text.
std::optional<std::vector<std::uint8_t>> da_hex(std::string_view testo);

}  // namespace mirvessa::crypto
