#include "detection/maiuscolo.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "detection/generic_ner.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection {
namespace {

bool apostrofo(char32_t c) {
  return c == U'\'' || c == U'\u2019';
}

bool parola_ascii(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '\'';
}

// Whether each code point below U+0800, all that a lead byte below 0xE0 gives as utf8::decodifica
// reads it, is a letter: the accented letters of most texts are looked up, not asked one by one.
constexpr char32_t OLTRE_DUE_BYTE = 0x800;
const std::array<bool, OLTRE_DUE_BYTE>& lettere_brevi() {
  static const std::array<bool, OLTRE_DUE_BYTE> LETTERE = [] {
    std::array<bool, OLTRE_DUE_BYTE> lettere{};
    for (char32_t c = 0; c < OLTRE_DUE_BYTE; ++c) lettere[c] = unicode::lettera(c);
    return lettere;
  }();
  return LETTERE;
}

// The title-case form of an all-capitals word of two or more letters, or nothing.
std::optional<std::string> riscrittura(std::string_view parola) {
  std::size_t lettere = 0;
  for (std::size_t pos = 0; pos < parola.size();) {
    std::size_t lunghezza = 0;
    const char32_t c = utf8::decodifica(parola, pos, &lunghezza);
    pos += lunghezza;
    if (apostrofo(c)) continue;
    if (!unicode::maiuscola(c)) return std::nullopt;
    ++lettere;
  }
  // A Roman number is a number, not a word in capitals: "Arduino Tancredi II" stays as it is.
  if (lettere < 2 || numero_romano(parola)) return std::nullopt;
  std::size_t primo = 0;
  utf8::decodifica(parola, 0, &primo);
  std::string risultato(parola.substr(0, primo));
  // Character by character: the mapping of each letter alone, with no context rule between them.
  for (std::size_t pos = primo; pos < parola.size();) {
    std::size_t lunghezza = 0;
    utf8::decodifica(parola, pos, &lunghezza);
    risultato += unicode::minuscolo(parola.substr(pos, lunghezza));
    pos += lunghezza;
  }
  if (risultato.size() != parola.size()) return std::nullopt;
  return risultato;
}

// Whether the character at `pos` of a valid UTF-8 text is one of a word's: a letter or an
// apostrophe; its length in `lunghezza`.
bool di_parola(std::string_view testo, std::size_t pos, std::size_t& lunghezza) {
  const auto primo = static_cast<unsigned char>(testo[pos]);
  lunghezza = 1;
  if (primo < 0x80) return parola_ascii(primo);
  if (primo < 0xE0) {
    lunghezza = 2;
    return lettere_brevi()[((primo & 0x1Fu) << 6) | (static_cast<unsigned char>(testo[pos + 1]) & 0x3Fu)];
  }
  const char32_t c = utf8::decodifica(testo, pos, &lunghezza);
  return unicode::lettera(c) || apostrofo(c);
}

// Whether none of the eight bytes is a capital of ASCII or a byte of a character beyond it: a
// word in capitals holds at least one such byte.
bool senza_maiuscole(std::uint64_t otto) {
  constexpr std::uint64_t UNI = 0x0101010101010101ull;
  constexpr std::uint64_t ALTI = 0x8080808080808080ull;
  // Bytes below 0x80 only: each then has 'A'..'Z' exactly when adding 0x3F carries it to 0x80 or
  // more while adding 0x25 does not.
  if ((otto & ALTI) != 0) return false;
  const std::uint64_t da_a = (otto + UNI * (0x80 - 'A')) & ALTI;
  const std::uint64_t oltre_z = (otto + UNI * (0x80 - 'Z' - 1)) & ALTI;
  return (da_a & ~oltre_z) == 0;
}

// The same rewrite, for a valid UTF-8 text: only the words that hold a capital or a character
// beyond ASCII are looked at, found from those bytes; the others have no word in capitals.
std::optional<std::string> riscrivi_valido(std::string_view testo) {
  std::optional<std::string> risultato;
  const std::size_t n = testo.size();
  for (std::size_t pos = 0; pos < n;) {
    while (n - pos >= 8) {
      std::uint64_t otto = 0;
      std::memcpy(&otto, testo.data() + pos, 8);
      if (!senza_maiuscole(otto)) break;
      pos += 8;
    }
    while (pos < n) {
      const auto byte = static_cast<unsigned char>(testo[pos]);
      if (byte >= 0x80 || (byte >= 'A' && byte <= 'Z')) break;
      ++pos;
    }
    if (pos >= n) break;
    std::size_t lunghezza = 1;
    if (!di_parola(testo, pos, lunghezza)) {
      pos += lunghezza;
      continue;
    }
    std::size_t inizio = pos;
    while (inizio > 0) {
      std::size_t prima = inizio - 1;
      while (prima > 0 && (static_cast<unsigned char>(testo[prima]) & 0xC0) == 0x80) --prima;
      std::size_t lunghezza_prima = 1;
      if (!di_parola(testo, prima, lunghezza_prima)) break;
      inizio = prima;
    }
    std::size_t fine = pos + lunghezza;
    while (fine < n && di_parola(testo, fine, lunghezza)) fine += lunghezza;
    const std::string_view parola = testo.substr(inizio, fine - inizio);
    pos = fine;
    if (std::any_of(parola.begin(), parola.end(), [](char c) { return c >= 'a' && c <= 'z'; })) continue;
    if (std::optional<std::string> nuova = riscrittura(parola)) {
      if (!risultato) risultato.emplace(testo);
      risultato->replace(inizio, nuova->size(), *nuova);
    }
  }
  return risultato;
}

}  // namespace

std::optional<std::string> riscrivi_maiuscole(std::string_view testo) {
  if (utf8::valido(testo)) return riscrivi_valido(testo);
  // A rewritten word keeps its length: the copy is the text with those words written over.
  std::optional<std::string> risultato;
  std::size_t inizio_parola = 0;
  // A word with a lower-case ASCII letter is not in capitals: most words are left at that.
  bool minuscola_ascii = false;
  auto chiudi_parola = [&](std::size_t fine) {
    const std::string_view parola = testo.substr(inizio_parola, fine - inizio_parola);
    if (parola.empty() || minuscola_ascii) return;
    if (std::optional<std::string> nuova = riscrittura(parola)) {
      if (!risultato) risultato.emplace(testo);
      risultato->replace(inizio_parola, nuova->size(), *nuova);
    }
  };
  const std::array<bool, OLTRE_DUE_BYTE>& brevi = lettere_brevi();
  const auto* byte = reinterpret_cast<const unsigned char*>(testo.data());
  for (std::size_t pos = 0; pos < testo.size();) {
    const unsigned char primo = byte[pos];
    std::size_t lunghezza = 1;
    bool di_parola = false;
    if (primo < 0x80) {
      // ASCII, the common case, without decoding.
      if (primo >= 'a' && primo <= 'z') {
        minuscola_ascii = true;
        // The word's other ASCII letters change nothing: they are passed over at once.
        ++pos;
        while (pos < testo.size() && parola_ascii(byte[pos])) ++pos;
        continue;
      }
      di_parola = (primo >= 'A' && primo <= 'Z') || primo == '\'';
    } else if (primo < 0xE0) {
      // One or two bytes, read as utf8::decodifica reads them; no apostrophe among them.
      char32_t c = primo;
      if (primo >= 0xC0) {
        c = ((primo & 0x1Fu) << 6) | (byte[pos + 1] & 0x3Fu);
        lunghezza = 2;
      }
      di_parola = brevi[c];
    } else {
      const char32_t c = utf8::decodifica(testo, pos, &lunghezza);
      di_parola = unicode::lettera(c) || apostrofo(c);
    }
    if (!di_parola) {
      chiudi_parola(pos);
      inizio_parola = pos + lunghezza;
      minuscola_ascii = false;
    }
    pos += lunghezza;
  }
  chiudi_parola(testo.size());
  return risultato;
}

}  // namespace mirvessa::detection
