// Reversible protection: every kept finding becomes a numbered placeholder and the mapping
// records what each stands for. Placeholders are issued from the end of the text towards the
// start, so in a new mapping the finding that ends last gets number 1 of its label.
//
// Pure; safe from any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "pseudonymization/mapping.h"
#include "shared_types/entity.h"

namespace mirvessa::pseudonymization {

struct RisultatoPseudonimi {
  std::string testo;      // the protected text
  EntityMapping mapping;  // the passed entries, then the new ones in order of creation
};

// Continues `mapping` (read only): a value it already holds under the same label keeps its
// placeholder; new placeholders never collide with its numbers, with text already present nor
// with text inside a mapped value. Findings go through sostituzione::prepara_sostituzioni first,
// and each entry records the bytes its placeholder replaced in `testo` (a span widened to
// character boundaries records the widened bytes), so restore gives back the text exactly.
// Requires valid UTF-8.
RisultatoPseudonimi pseudonymize_da(std::string_view testo, std::span<const DetectedEntity> entita,
                                    const EntityMapping& mapping);

// A new text: pseudonymize_da with an empty mapping.
RisultatoPseudonimi pseudonymize(std::string_view testo, std::span<const DetectedEntity> entita);

// A new message of a protected conversation: pseudonymize_da with the conversation's mapping.
RisultatoPseudonimi estendi_pseudonimi(std::string_view testo, std::span<const DetectedEntity> entita,
                                       const EntityMapping& mapping);

}  // namespace mirvessa::pseudonymization
