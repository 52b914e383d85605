/*
 * Turns document bytes of uncertain encoding into UTF-8 text and estimates a page count from a
 * length. `decodifica_testo` tries the strongest evidence first: a byte order mark, then the
 * pattern of zero bytes, then UTF-8 validity, then a looser zero count, with Windows-1252 as the
 * last resort. `decodifica_csv` decides without counting zeros. The converters share no state and
 * report no failure: malformed UTF-8 or UTF-16 becomes U+FFFD and reading goes on.
 */
#include "documents/decodifica.h"

#include <algorithm>
#include <array>

#include "shared_types/utf8.h"

namespace mirvessa::documents {

namespace {

constexpr char32_t SOSTITUTO = 0xFFFD;

bool inizia_con(std::string_view byte, std::string_view prefisso) {
  return byte.substr(0, prefisso.size()) == prefisso;
}

const std::string_view BOM_UTF8 = "\xEF\xBB\xBF";
const std::string_view BOM_UTF16LE = "\xFF\xFE";
const std::string_view BOM_UTF16BE = "\xFE\xFF";

// 0x80..0x9F; the others map to themselves.
constexpr std::array<char16_t, 32> WINDOWS_1252_ALTI = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

// Copies each valid stretch whole and puts one U+FFFD for each broken sequence. For example, E2 82
// 41 gives U+FFFD and then "A": the first two bytes begin a three-byte sequence that 41 cannot
// continue.
std::string da_utf8(std::string_view byte) {
  std::string risultato;
  risultato.reserve(byte.size());
  while (!byte.empty()) {
    const auto errore = utf8::primo_byte_non_valido(byte);
    if (!errore) {
      risultato += byte;
      break;
    }
    risultato += byte.substr(0, *errore);
    byte.remove_prefix(*errore);
    // Skip the longest prefix of a well-formed sequence that the bad byte begins (at least the
    // byte itself), so that a truncated sequence costs one replacement character.
    const auto* b = reinterpret_cast<const unsigned char*>(byte.data());
    std::size_t attesi = 0;
    // The second byte has a narrower range after four lead bytes: E0 and F0 would otherwise admit
    // overlong forms, ED surrogates, and F4 values past U+10FFFF.
    unsigned char minimo = 0x80;
    unsigned char massimo = 0xBF;
    if (b[0] >= 0xC2 && b[0] <= 0xDF) {
      attesi = 1;
    } else if (b[0] >= 0xE0 && b[0] <= 0xEF) {
      attesi = 2;
      if (b[0] == 0xE0) minimo = 0xA0;
      if (b[0] == 0xED) massimo = 0x9F;
    } else if (b[0] >= 0xF0 && b[0] <= 0xF4) {
      attesi = 3;
      if (b[0] == 0xF0) minimo = 0x90;
      if (b[0] == 0xF4) massimo = 0x8F;
    }
    // Starting at one guarantees progress, even when the bad byte can begin no sequence and
    // `attesi` is 0.
    std::size_t consumati = 1;
    while (consumati <= attesi && consumati < byte.size()) {
      const unsigned char c = b[consumati];
      const bool ammesso = consumati == 1 ? (c >= minimo && c <= massimo) : utf8::continuazione(c);
      if (!ammesso) break;
      ++consumati;
    }
    utf8::aggiungi(risultato, SOSTITUTO);
    byte.remove_prefix(consumati);
  }
  return risultato;
}

std::string da_utf16(std::string_view byte, bool little_endian) {
  std::string risultato;
  risultato.reserve(byte.size());
  const auto unita = [&](std::size_t indice) -> char16_t {
    const auto a = static_cast<unsigned char>(byte[2 * indice]);
    const auto b = static_cast<unsigned char>(byte[2 * indice + 1]);
    return static_cast<char16_t>(little_endian ? (b << 8 | a) : (a << 8 | b));
  };
  // A trailing odd byte is dropped, which keeps both reads of `unita` inside the text.
  const std::size_t n = byte.size() / 2;
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t u = unita(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
      const char16_t basso = unita(i + 1);
      if (basso >= 0xDC00 && basso <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        utf8::aggiungi(risultato, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (basso - 0xDC00));
        ++i;
        continue;
      }
    }
    // A surrogate without its partner costs one replacement, and the unit after it is still read
    // on its own.
    utf8::aggiungi(risultato, (u >= 0xD800 && u <= 0xDFFF) ? SOSTITUTO : static_cast<char32_t>(u));
  }
  return risultato;
}

std::string da_windows_1252(std::string_view byte) {
  std::string risultato;
  risultato.reserve(byte.size() + byte.size() / 2);
  for (const char c : byte) {
    // Through unsigned char, since a signed char would make bytes from 0x80 up negative and miss
    // the table's range.
    const auto b = static_cast<unsigned char>(c);
    utf8::aggiungi(risultato, (b >= 0x80 && b <= 0x9F) ? WINDOWS_1252_ALTI[b - 0x80] : char32_t{b});
  }
  return risultato;
}

// Unlike `da_windows_1252`, bytes 0x80 to 0x9F stay the control characters of the same number.
std::string da_latin1(std::string_view byte) {
  std::string risultato;
  risultato.reserve(byte.size() + byte.size() / 2);
  for (const char c : byte) utf8::aggiungi(risultato, static_cast<unsigned char>(c));
  return risultato;
}

namespace {

// UTF-16 without a mark by the classic test, which the zero bytes of plain ASCII text also pass
// (that text is valid UTF-8 too): zeros in most positions of one parity and none in the other,
// within the first 512 bytes. True with `little_endian` set when the zeros stand at odd offsets.
bool utf16_senza_marca(std::string_view byte, bool& little_endian) {
  if (byte.size() < 4) return false;
  const std::size_t n = std::min<std::size_t>(byte.size(), 512);
  std::size_t zeri[2] = {0, 0};
  for (std::size_t i = 0; i < n; ++i) {
    if (byte[i] == '\0') ++zeri[i % 2];
  }
  // Even offsets outnumber odd ones by one when `n` is odd: 5 bytes have 3 and 2.
  const std::size_t posizioni[2] = {(n + 1) / 2, n / 2};
  for (const std::size_t parita : {1u, 0u}) {
    if (2 * zeri[parita] > posizioni[parita] && zeri[1 - parita] == 0) {
      little_endian = parita == 1;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string decodifica_testo(std::string_view byte) {
  if (inizia_con(byte, BOM_UTF8)) return da_utf8(byte.substr(3));
  if (inizia_con(byte, BOM_UTF16LE)) return da_utf16(byte.substr(2), true);
  if (inizia_con(byte, BOM_UTF16BE)) return da_utf16(byte.substr(2), false);
  // Must come before the validity test: "A" 00 "B" 00 is valid UTF-8 and would be returned with
  // its zeros.
  if (bool little_endian = false; utf16_senza_marca(byte, little_endian))
    return da_utf16(byte, little_endian);
  if (utf8::valido(byte)) return std::string(byte);
  // Reached only by invalid UTF-8, so a few zeros of the other parity are tolerated. With 512
  // bytes, `meta` is 256: at least 231 zeros on one side and at most 25 on the other.
  if (byte.size() % 2 == 0 && byte.size() >= 16) {
    const std::size_t n = std::min<std::size_t>(byte.size(), 512);
    const std::size_t meta = n / 2;
    std::size_t zeri_pari = 0;
    std::size_t zeri_dispari = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (byte[i] != '\0') continue;
      (i % 2 == 0 ? zeri_pari : zeri_dispari) += 1;
    }
    if (10 * zeri_dispari >= 9 * meta && 10 * zeri_pari < meta) return da_utf16(byte, true);
    if (10 * zeri_pari >= 9 * meta && 10 * zeri_dispari < meta) return da_utf16(byte, false);
  }
  return da_windows_1252(byte);
}

std::string decodifica_csv(std::string_view byte) {
  if (inizia_con(byte, BOM_UTF8)) byte.remove_prefix(3);
  // Testing validity before the UTF-16 marks loses nothing, as FE and FF never occur in valid
  // UTF-8.
  if (utf8::valido(byte)) return std::string(byte);
  if (inizia_con(byte, BOM_UTF8)) return da_utf8(byte.substr(3));
  if (inizia_con(byte, BOM_UTF16LE)) return da_utf16(byte.substr(2), true);
  if (inizia_con(byte, BOM_UTF16BE)) return da_utf16(byte.substr(2), false);
  return da_windows_1252(byte);
}

std::uint64_t stima_pagine(std::uint64_t lunghezza) {
  // Rounds up, so 3000 gives 1 and 3001 gives 2; zero is handled apart because the division would
  // give no pages.
  return lunghezza == 0 ? 1 : (lunghezza + 2999) / 3000;
}

}  // namespace mirvessa::documents
