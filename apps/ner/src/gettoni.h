// The tokens the rules read: words with their shape, what stands between them, and the reading
// of characters, keys and accents they need. Pure; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::ner::lettura {

enum class Forma : std::uint8_t {
  Minuscola,  // starts with a lower-case letter ("rosa", "de")
  Iniziale,   // a capital then lower-case letters ("Rosa", "McDonald", "D'Angelo")
  Maiuscola,  // two or more letters, all capitals ("ROSSI")
  Lettera,    // one capital letter ("L" of "L. Ferrari")
};

// What stands between a token and the one before it in the same line.
enum class Separatore : std::uint8_t {
  Inizio,          // nothing: the first token of the line
  Spazio,          // spaces only
  Punto,           // a full stop and spaces ("Dott. Ferrari")
  PuntoAttaccato,  // a full stop alone ("dott.ssa")
  Virgola,         // a comma and spaces
  Altro,           // anything else
};

struct Gettone {
  std::size_t inizio = 0;  // the word, after an elided article ("l'avv" -> "avv")
  std::size_t fine = 0;
  Forma forma = Forma::Minuscola;
  Separatore separatore = Separatore::Inizio;
  bool inizio_frase = false;            // first word of its sentence
  bool punto_dopo = false;              // a full stop right after it
  bool parentesi_prima = false;         // an opening parenthesis right before it
  bool elisione = false;                // an elided article or preposition before it ("dell'", "l'")
  bool attribuzione = false;            // first of its line, after an attribution mark ("-- Anna Neri")
  bool riga_di_attribuzione = false;    // on such a line, or on an indented line that goes on with it
  bool parentesi_chiusa_prima = false;  // a closing parenthesis between it and the word before
  bool dentro_parentesi = false;        // right after an opening parenthesis, blanks or none before it
  std::uint16_t citazione = 0;          // the quoted stretch of its line it stands in, counted from 1
  bool dopo_accento = false;            // the word before it ends in an accent apostrophe ("Andre' Gide")
  bool accento = false;                 // an apostrophe right after it that stands for an accent ("Toto'")
  std::string chiave;                   // lower case, apostrophes as U+0027
  std::int16_t classi = -1;             // of the word lists; -1 until looked up
  std::int32_t regole = -1;             // of the rules' own word lists (Regola); -1 until looked up
};

inline bool lettera_ascii(unsigned char c) {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

struct Carattere {
  char32_t codice = 0;
  std::size_t lunghezza = 1;
  bool lettera = false;
  bool maiuscola = false;
  bool minuscola = false;
  bool spazio = false;
};

// The character at `pos` beyond ASCII.
Carattere leggi_oltre_ascii(std::string_view testo, std::size_t pos);

// The character at `pos`: ASCII read in place, as most of every text is.
[[gnu::always_inline]] inline Carattere leggi(std::string_view testo, std::size_t pos) {
  const auto byte = static_cast<unsigned char>(testo[pos]);
  if (byte >= 0x80) return leggi_oltre_ascii(testo, pos);
  Carattere c;
  c.codice = byte;
  c.lettera = lettera_ascii(byte);
  c.maiuscola = byte >= 'A' && byte <= 'Z';
  c.minuscola = byte >= 'a' && byte <= 'z';
  c.spazio = byte == ' ' || byte == '\t' || byte == '\f' || byte == '\v';
  return c;
}

inline bool apostrofo(char32_t c) {
  return c == U'\'' || c == U'\u2019';
}
inline bool fine_riga(char32_t c) {
  return c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029 || c == 0x85;
}

// Whether `c` is a letter of a script other than Latin that names are written in: Greek,
// Cyrillic, Hebrew, Arabic, Devanagari, Han (and the kana beside it), Hangul.
inline bool scrittura_non_latina(char32_t c) {
  return (c >= 0x0370 && c <= 0x03FF) || (c >= 0x0400 && c <= 0x052F) || (c >= 0x0590 && c <= 0x06FF) ||
         (c >= 0x0750 && c <= 0x077F) || (c >= 0x0900 && c <= 0x097F) || (c >= 0x3040 && c <= 0x30FF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF);
}

// The key of a word: lower case, its apostrophes written as U+0027, as the lists write them.
std::string minuscolo(std::string_view parola);
// The words of `testo` (runs without blanks) in lower case, joined by single spaces, as the keys of
// tokens are.
std::string parole_in_minuscolo(std::string_view testo);
// `chiave` with its last letter, a vowel, accented as plain text drops it ("sara" -> "sarà").
std::string con_accento(std::string_view chiave);
// The shape of a word and, for a word with an apostrophe, where its name part begins.
void descrivi(std::string_view testo, Gettone& gettone);
// Whether what opens a line before its first word is an attribution mark: "--", U+2014 or U+2013
// between blanks.
bool segno_di_attribuzione(std::string_view prima);

}  // namespace mirvessa::ner::lettura
