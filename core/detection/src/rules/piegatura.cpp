// The folding of look-alike and invisible characters, one character at a time.
#include "rules/piegatura.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "detection/detection.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection {

namespace {

// Folding of one character: nullopt copies it, U'\0' removes it, anything else replaces it with
// that ASCII character.
std::optional<char32_t> piegatura(char32_t c) {
  switch (c) {
    case 0x00AD:
    case 0x034F:
    case 0x180E:
    case 0x200B:
    case 0x200C:
    case 0x200D:
    case 0x200E:
    case 0x200F:
    case 0x202A:
    case 0x202B:
    case 0x202C:
    case 0x202D:
    case 0x202E:
    case 0x2060:
    case 0x2061:
    case 0x2062:
    case 0x2063:
    case 0x2064:
    case 0xFEFF:
      // The zero stands for removal only because no replacement is ever zero: the others are
      // letters, space, hyphen or, from the full-width range, 0x21 to 0x7E.
      return U'\0';
    // Greek capitals that look like Latin ones.
    case 0x0391:
      return U'A';
    case 0x0392:
      return U'B';
    case 0x0395:
      return U'E';
    case 0x0396:
      return U'Z';
    case 0x0397:
      return U'H';
    case 0x0399:
      return U'I';
    case 0x039A:
      return U'K';
    case 0x039C:
      return U'M';
    case 0x039D:
      return U'N';
    case 0x039F:
      return U'O';
    case 0x03A1:
      return U'P';
    case 0x03A4:
      return U'T';
    case 0x03A5:
      return U'Y';
    case 0x03A7:
      return U'X';
    case 0x03BF:
      return U'o';
    // Cyrillic look-alikes.
    case 0x0410:
      return U'A';
    case 0x0412:
      return U'B';
    case 0x0415:
      return U'E';
    case 0x041A:
      return U'K';
    case 0x041C:
      return U'M';
    case 0x041D:
      // Shape decides, not sound: Cyrillic U+041D becomes H, and U+0420 and U+0421 below become P
      // and C.
      return U'H';
    case 0x041E:
      return U'O';
    case 0x0420:
      return U'P';
    case 0x0421:
      return U'C';
    case 0x0422:
      return U'T';
    case 0x0425:
      return U'X';
    case 0x0430:
      return U'a';
    case 0x0435:
      return U'e';
    case 0x043E:
      return U'o';
    case 0x0440:
      return U'p';
    case 0x0441:
      return U'c';
    case 0x0445:
      return U'x';
    case 0x0455:
      return U's';
    case 0x0456:
      return U'i';
    case 0x0458:
      return U'j';
    case 0x00A0:
    case 0x2007:
    case 0x2009:
    case 0x202F:
    case 0x3000:
      return U' ';
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212:
    case 0xFE58:
      return U'-';
    default:
      break;
  }
  // Full-width forms lie at a fixed distance from ASCII: U+FF21 - 0xFEE0 = 0x41, 'A'. The bounds
  // give 0x21 and 0x7E, so the result fits the one char the caller appends.
  if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFEE0;
  return std::nullopt;
}

}  // namespace

TestoNormalizzato normalizza_per_controllo(std::string_view testo) {
  TestoNormalizzato risultato;
  // Enough for the whole copy: a folded character takes at least two bytes in UTF-8 and leaves one
  // or none.
  risultato.testo.reserve(testo.size());
  std::size_t copiato_fino = 0;  // the input before it is already in the copy
  std::size_t pos = 0;
  while (pos < testo.size()) {
    // ASCII is never folded.
    if (static_cast<unsigned char>(testo[pos]) < 0x80) {
      ++pos;
      continue;
    }
    std::size_t lunghezza = 0;
    const std::optional<char32_t> piegato = piegatura(utf8::decodifica(testo, pos, &lunghezza));
    if (piegato) {
      // The unchanged stretch goes in first, since the map takes the size of the copy as the place
      // of the folded character.
      risultato.testo.append(testo.substr(copiato_fino, pos - copiato_fino));
      const bool rimosso = *piegato == U'\0';
      // For "A", U+00AD, "B" (four bytes) this is devia(1, 1, 2, 0): at byte 1 of both texts, two
      // bytes of input become none. The tail then gives "AB", and the map is closed with 2 and 4.
      risultato.mappa.devia(risultato.testo.size(), pos, lunghezza, rimosso ? 0 : 1);
      if (!rimosso) risultato.testo.push_back(static_cast<char>(*piegato));
      risultato.cambiato = true;
      copiato_fino = pos + lunghezza;
    }
    pos += lunghezza;
  }
  // With nothing folded, this copies the whole input.
  risultato.testo.append(testo.substr(copiato_fino));
  risultato.mappa.chiudi(risultato.testo.size(), testo.size());
  return risultato;
}

namespace rules {

// Stops at the first character that folds and builds no copy. It asks the same `piegatura` as
// `normalizza_per_controllo`, so the two agree as long as the shortcuts below skip only characters
// that never fold.
bool da_piegare(std::string_view testo) {
  const auto* byte = reinterpret_cast<const unsigned char*>(testo.data());
  for (std::size_t pos = 0; pos < testo.size();) {
    if (byte[pos] < 0x80) {
      pos = utf8::fine_ascii(testo, pos + 1);
      continue;
    }
    // U+00C0..U+00FF (the accented letters of Italian, most of its text beyond ASCII) never fold.
    if (byte[pos] == 0xC3 && pos + 1 < testo.size() && utf8::continuazione(byte[pos + 1])) {
      // A folding added to `piegatura` for this range would go unseen here.
      pos += 2;
      continue;
    }
    std::size_t lunghezza = 0;
    // Tests whether there is a folding, not its value: a removal, U'\0', counts too.
    if (piegatura(utf8::decodifica(testo, pos, &lunghezza))) return true;
    pos += lunghezza;
  }
  return false;
}

}  // namespace rules

}  // namespace mirvessa::detection
