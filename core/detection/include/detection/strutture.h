// The meeting point of the rule findings with the findings that structure detection makes from
// a value's place in the text (table columns, keys, markup).
//
// Pure; safe from any thread.
#pragma once

#include <string_view>
#include <vector>

#include "detection/rules/regola.h"
#include "shared_types/entity.h"

namespace mirvessa::detection::strutture {

// Merges further findings into the rule findings (both taken over). With no further findings the
// rule findings come back exactly as given; otherwise the merge, sorted by start. A further
// finding replaces the rule findings it overlaps only when it beats every one of them; rule
// findings that a winner replaced but did not contain come back as their pieces outside it.
std::vector<DetectedEntity> integra(std::string_view testo, std::vector<DetectedEntity> regole,
                                    std::vector<DetectedEntity> ulteriori);

// Finds the structured data of the text and merges it into `regole` (taken over) with `integra`.
// The structure detectors scan table cells with the rule engine, so a pattern limit hit there
// is passed on.
rules::RisultatoRegola aggiungi_strutture(std::string_view testo, std::vector<DetectedEntity> regole);

}  // namespace mirvessa::detection::strutture
