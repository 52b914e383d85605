// The per-entry restore: entry by entry in mapping order, a search of the whole text for the
// placeholder, one for its bent forms and a rebuild of the text. It defines what restore_detailed
// gives; restore_detailed takes runs of entries in one pass and comes to the same report (see
// restore.cpp), which the fuzz target holds it to.
//
// Internal to pseudonymization. Requires valid UTF-8. Pure.
#pragma once

#include <expected>
#include <string_view>

#include "pseudonymization/restore.h"

namespace mirvessa::pseudonymization::interno {

std::expected<RestoreReport, pattern::PatternError> ripristina_voce_per_voce(std::string_view testo,
                                                                             const EntityMapping& mapping);

}  // namespace mirvessa::pseudonymization::interno
