// The occurrences of the forms of the names, all forms in one pass over the text.
//
// Each form is found exactly as its own pattern finds it when searched alone over the whole
// text: "(?i)" and the form's words, each literal, joined by "[ \t]+", "\." or "_", matched from
// left to right without overlaps. The matches of one form never overlap one another; those of
// different forms may. Which characters are equal regardless of case is asked of PCRE2 itself,
// for the characters of the forms and of the text at hand, so the one pass and the patterns
// cannot disagree about a letter.
//
// Internal to propagation. Requires valid UTF-8; offsets are bytes, end exclusive. Pure.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "detection/propagazione.h"

namespace mirvessa::detection::propagazione {

struct Occorrenza {
  std::size_t inizio = 0;
  std::size_t fine = 0;
  bool operator==(const Occorrenza&) const = default;
};

// Whether a match [inizio, fine) is kept. A match that is not kept still holds its text: the next
// match of the same form starts at or after its end.
using FiltroOccorrenze = std::function<bool(std::size_t inizio, std::size_t fine)>;

// The pattern of a form, as its own search compiles it.
std::string pattern_di(const Forma& forma);

// For each form, at its index: the matches that `tenuta` keeps, left to right. A form whose pattern
// does not compile has none.
std::vector<std::vector<Occorrenza>> occorrenze_delle_forme(std::string_view testo,
                                                            std::span<const Forma> forme,
                                                            const FiltroOccorrenze& tenuta);

// The same answer, searching each form's compiled pattern over the whole text in turn: the way
// taken when the one pass cannot be set up for a text, and its reference.
std::vector<std::vector<Occorrenza>> occorrenze_forma_per_forma(std::string_view testo,
                                                                std::span<const Forma> forme,
                                                                const FiltroOccorrenze& tenuta);

}  // namespace mirvessa::detection::propagazione
