// Span preparation before any text is rewritten: findings in any order, possibly overlapping,
// nested, out of range or cutting a multi-byte character, become a clean list.
//
// Pure; safe from any thread.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "shared_types/entity.h"

namespace mirvessa::sostituzione {

// Returns owned copies with 0 <= start < end <= text size, on character boundaries, sorted by
// start and pairwise non-overlapping; overlapping findings are merged under the category of the
// validated or, failing that, the longest of them. Requires valid UTF-8.
std::vector<DetectedEntity> prepara_sostituzioni(std::string_view testo,
                                                 std::span<const DetectedEntity> entita);

}  // namespace mirvessa::sostituzione
