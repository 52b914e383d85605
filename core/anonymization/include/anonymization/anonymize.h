// Irreversible protection: every finding becomes the label of its category in square brackets
// ("[PERSONA]", "[TELEFONO]"). Nothing is numbered and no mapping is kept.
//
// Pure; safe from any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "shared_types/entity.h"

namespace mirvessa::anonymization {

// Requires valid UTF-8. Findings in any order; overlapping ones give a single label.
std::string anonymize(std::string_view testo, std::span<const DetectedEntity> entita);

}  // namespace mirvessa::anonymization
