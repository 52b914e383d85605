/*
 * Classifies code points and changes the case of UTF-8 text. Each test answers ASCII by plain
 * comparison and asks ICU's Unicode properties for the rest. Trimming combines `spazio` with the
 * UTF-8 decoder, while the case functions convert through ICU's UTF-16 strings only when some byte
 * is not ASCII.
 */
#include "shared_types/unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "shared_types/utf8.h"

namespace mirvessa::unicode {

namespace {

bool ascii(std::string_view testo) {
  // The cast matters where `char` is signed, since bytes from 0x80 up would be negative and pass
  // the test. Empty text counts as ASCII.
  return std::all_of(testo.begin(), testo.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

bool spazio(char32_t c) {
  if (c < 0x80) return spazio_ascii(static_cast<unsigned char>(c));
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

std::string_view senza_spazi_ai_bordi(std::string_view testo) {
  std::size_t inizio = 0;
  while (inizio < testo.size()) {
    std::size_t lunghezza = 0;
    if (!unicode::spazio(utf8::decodifica(testo, inizio, &lunghezza))) break;
    inizio += lunghezza;
  }
  std::size_t fine = testo.size();
  // Stopping at `inizio` makes text of nothing but spaces give an empty view.
  while (fine > inizio) {
    const std::size_t precedente = utf8::arretra(testo, fine);
    if (!unicode::spazio(utf8::decodifica(testo, precedente))) break;
    fine = precedente;
  }
  // The result points into `testo`, so it must not outlive that buffer.
  return testo.substr(inizio, fine - inizio);
}

bool alfabetico(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool numerico(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  const std::int8_t tipo = u_charType(static_cast<UChar32>(c));
  // Wider than decimal digits: the Roman numeral Ⅷ and the fraction ½ count too.
  return tipo == U_DECIMAL_DIGIT_NUMBER || tipo == U_LETTER_NUMBER || tipo == U_OTHER_NUMBER;
}

bool lettera(char32_t c) {
  return alfabetico(c);
}

bool lettera_o_cifra(char32_t c) {
  return alfabetico(c) || numerico(c);
}

bool maiuscola(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool minuscola(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

// ASCII text, the common case, maps the same under full case mapping as under ASCII mapping.
std::string minuscolo(std::string_view testo) {
  if (ascii(testo)) {
    std::string risultato(testo);
    for (char& c : risultato) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return risultato;
  }
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(testo.data(), static_cast<int32_t>(testo.size())));
  // The root locale keeps the result independent of the machine's settings; under Turkish rules
  // `I` would become a dotless `ı`.
  u.toLower(icu::Locale::getRoot());
  std::string risultato;
  u.toUTF8String(risultato);
  return risultato;
}

std::string maiuscolo(std::string_view testo) {
  if (ascii(testo)) {
    std::string risultato(testo);
    for (char& c : risultato) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return risultato;
  }
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(testo.data(), static_cast<int32_t>(testo.size())));
  // Full mapping can change the length, as `ß` becomes `SS`, so offsets into `testo` need not fit
  // the result.
  u.toUpper(icu::Locale::getRoot());
  std::string risultato;
  u.toUTF8String(risultato);
  return risultato;
}

}  // namespace mirvessa::unicode
