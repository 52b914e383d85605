// The literal-term search that the vocabulary and the dictionaries share until their own
// matching modes exist.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/entity.h"

namespace mirvessa::desktop {

struct Letterale {
  std::string_view testo;
  EntityCategory categoria;
  std::string_view prefisso_id;  // the finding's id is this and its index among the findings
};

// Every occurrence of every non-empty term, exact and case-sensitive, leftmost first (at one
// start, the term given first), an occurrence that overlaps an earlier kept one skipped; sorted
// by start.
std::vector<DetectedEntity> trova_letterali(std::string_view testo, std::span<const Letterale> termini,
                                            DetectionSource sorgente, ConfidenceLevel confidenza);

}  // namespace mirvessa::desktop
