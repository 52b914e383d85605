// Italian postal codes (CAP): five ASCII digits that stand where a CAP stands in an address.
//
// Pure; safe from any thread (the pattern is compiled once, on first use).
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "detection/rules/compatte.h"
#include "detection/rules/regola.h"
#include "shared_types/pattern.h"

namespace mirvessa::detection::rules::cap {

// A maximal run of characters that may be decimal digits (\d): ASCII digits and every character
// from U+0660, the first other decimal digit, up. Whether such a character is really a digit, or
// a word character for \b, is left to the pattern; `ascii` runs need no such question.
struct SerieDiCifre {
  std::size_t inizio = 0;
  std::size_t fine = 0;
  bool ascii = false;         // only ASCII digits, and the bytes around it (if any) are ASCII
  bool parola_prima = false;  // ascii: an ASCII word character (letter, digit, "_") right before it
  bool parola_dopo = false;   // ascii: one right after it
};

// The first run that starts at or after `pos` (on a character boundary); `pos` moves to its end.
// Requires valid UTF-8.
std::optional<SerieDiCifre> prossima_serie_di_cifre(std::string_view testo, std::size_t& pos);

// `p.tutte(testo)` for a pattern whose every match starts with \d at a word boundary, searched
// only where that can be: at each character of a run that is not `ascii`, and at the start of an
// `ascii` run with no word character before it when `prova(serie)` says a match can start there
// (true when unsure). `ancorato` is the same pattern behind \G.
std::expected<std::vector<pattern::Match>, pattern::PatternError> tutte_dalle_cifre(
    const pattern::Pattern& ancorato, std::string_view testo,
    bool (*prova)(std::string_view testo, const SerieDiCifre& serie));

// One search of the kind above.
struct RicercaDalleCifre {
  const pattern::Pattern& ancorato;
  bool (*prova)(std::string_view testo, const SerieDiCifre& serie);
};
// Each of `ricerche` as `tutte_dalle_cifre` gives it, all in one walk over the runs; on an error,
// that of the first search in the list that meets one.
std::expected<std::vector<std::vector<pattern::Match>>, pattern::PatternError> tutte_dalle_cifre(
    std::span<const RicercaDalleCifre> ricerche, std::string_view testo);

// The accepted postal codes in text order: ids "cap_<n>", placeholders "[CAP_<n+1>]", category
// Cap, High, never validated.
RisultatoRegola find_cap(std::string_view testo);
// The same findings, compact.
RisultatoCompatto find_cap_compatte(std::string_view testo);

}  // namespace mirvessa::detection::rules::cap
