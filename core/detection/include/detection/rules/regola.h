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

#include <expected>
#include <vector>

#include "shared_types/entity.h"
#include "shared_types/pattern.h"

namespace mirvessa::detection::rules {

using RisultatoRegola = std::expected<std::vector<DetectedEntity>, pattern::PatternError>;

}  // namespace mirvessa::detection::rules
