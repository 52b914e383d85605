// The vocabulary's text normalisation, which decides when two terms are the same term and how a
// term is looked for in a text: dashes and single quotation marks unified, the Italian accented
// letters folded to their plain letter, every run of white space made one space, everything
// else lower-cased one character at a time (full mapping, root locale: "İ" gives "i" U+0307).
//
//   "  Perché\t\n  NO " -> " perche no " (normalizza_con_mappa) -> "perche no" (normalizza)
//
// Other dashes (U+2010 to U+2012, U+2015), double quotation marks and the letters the fold table
// does not list ("ã", "ø", "ß") are only lower-cased. Not the dictionaries' normalisation.
//
// Pure; safe from any thread. Texts must be valid UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mirvessa::vocabulary {

struct TestoNormalizzato {
  std::string testo;
  // One entry per byte of `testo`: the byte offset, in the source text, of the character that
  // produced the byte. Never decreasing; a white-space run maps to its first character.
  std::vector<std::size_t> mappa;
};

// Not trimmed: a text that begins or ends with white space gives a leading or trailing space.
TestoNormalizzato normalizza_con_mappa(std::string_view testo);

// The normalised text without the space at either end.
std::string normalizza(std::string_view testo);

}  // namespace mirvessa::vocabulary
