// Character decoders of the intake. None of them fails: what cannot be read becomes U+FFFD, so a
// malformed file still loads. Every result is valid UTF-8.
//
// Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirvessa::documents {

// UTF-8 with one U+FFFD for each maximal ill-formed subsequence (the usual "replacement per
// malformed sequence" rule: a byte that breaks a sequence starts the next one).
std::string da_utf8(std::string_view byte);

// UTF-16 in the given byte order; a last odd byte is dropped, an unpaired surrogate becomes U+FFFD.
std::string da_utf16(std::string_view byte, bool little_endian);

// Windows-1252 as browsers decode it: every byte maps to one character, the five bytes without a
// glyph (0x81, 0x8D, 0x8F, 0x90, 0x9D) to the C1 control of the same value.
std::string da_windows_1252(std::string_view byte);

// ISO-8859-1: each byte is the character with that code point.
std::string da_latin1(std::string_view byte);

// A plain-text file's bytes: byte-order mark, then valid UTF-8, then a zero-byte guess for UTF-16
// without mark (even length of at least 16, looking at the first 512 bytes), then Windows-1252.
std::string decodifica_testo(std::string_view byte);

// A CSV/TSV file's bytes: a UTF-8 mark dropped, valid UTF-8 as it is, otherwise by the byte-order
// mark or as Windows-1252. No zero-byte guess.
std::string decodifica_csv(std::string_view byte);

// Pages of a text of `lunghezza` bytes: one per 3000 bytes, rounded up, at least 1.
std::uint64_t stima_pagine(std::uint64_t lunghezza);

}  // namespace mirvessa::documents
