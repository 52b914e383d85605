// Special categories of personal data: the helpers that cut phrase findings at the identifiers
// found inside them and that find where a phrase zone ends.
//
// Pure; safe from any thread.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "shared_types/entity.h"

namespace mirvessa::detection::rules::categorie_art9 {

// Each entity of `da_tagliare`, unchanged when no entity of `ostacoli` overlaps it, otherwise the
// pieces of it outside the obstacles that keep more than two letters or digits once trimmed of
// other characters: id "<id>_<gap number>", confidence Medium, not validated, no placeholder.
// Takes ownership of `da_tagliare`.
std::vector<DetectedEntity> ritaglia_attorno(std::vector<DetectedEntity> da_tagliare,
                                             const std::vector<DetectedEntity>& ostacoli,
                                             std::string_view testo);

// End of the zone starting at `pos`: before the first LF, ";", or "." followed by white space or
// the end of the text (unless the "." closes an abbreviation of one to three letters); the end of
// the text otherwise.
std::size_t fine_zona(std::string_view testo, std::size_t pos);

}  // namespace mirvessa::detection::rules::categorie_art9
