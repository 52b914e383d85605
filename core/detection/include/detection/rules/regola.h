// What every recogniser of the rule engine returns.
//
// A recogniser is a pure function of the text (valid UTF-8) and, for the few that look at what
// was found before them, of the findings gathered so far:
//
//   RisultatoRegola find_x(std::string_view testo);
//
// Its findings have `source` DeterministicRule, `review_status` Pending and an `original_value`
// equal to the text between `start` and `end`. The only error is a pattern search that hit its
// match or depth limit (or another PCRE2 failure): it is passed on, never turned into "nothing
// found".
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/entity.h"
#include "shared_types/pattern.h"

namespace mirvessa::detection::rules {

using RisultatoRegola = std::expected<std::vector<DetectedEntity>, pattern::PatternError>;

// Put in front of a pattern whose every match starts with \d: \d is a Unicode property, from
// which PCRE2 derives no start-byte table, so it would try the pattern at every byte. This class
// holds every digit (ASCII, or a character that starts with a non-ASCII byte), so no match changes.
constexpr std::string_view PRIMA_UNA_CIFRA = R"((?=[0-9\x{80}-\x{10FFFF}]))";

// A recogniser's finding on testo[inizio, fine): id "<prefisso>_<numero>", proposed placeholder
// "[<label of the category>_<numero + 1>]", where `numero` is how many findings the recogniser's
// list already holds.
DetectedEntity nuova_regola(std::string_view testo, std::size_t inizio, std::size_t fine,
                            std::string_view prefisso, std::size_t numero, EntityCategory categoria,
                            ConfidenceLevel confidenza, bool validato);

// The ASCII digits of a text, in order.
std::string cifre_ascii(std::string_view testo);
// Whether the text holds an ASCII digit (read in blocks: fast over a whole text).
bool ha_cifra_ascii(std::string_view testo);

}  // namespace mirvessa::detection::rules
