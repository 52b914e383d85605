// Standard Base64 (RFC 4648 alphabet, "=" padding), strict and canonical: the decoder accepts
// only what the encoder writes (length a multiple of 4, padding only at the end, unused bits
// zero, no white space or line breaks).
//
// Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirvessa::storage {

std::string codifica_base64(std::span<const std::uint8_t> byte);

// The error is a short description of the fault ("carattere non valido in posizione 3",
// "lunghezza non multipla di 4", ...); it never quotes the input.
std::expected<std::vector<std::uint8_t>, std::string> decodifica_base64(std::string_view testo);

}  // namespace mirvessa::storage
