// The compiled placeholder pattern that the scanner and the topics share.
#pragma once

#include "shared_types/pattern.h"

namespace mirvessa::leak_scanner {

// SEGNAPOSTO_BEN_FORMATO with Unicode classes, compiled on first use.
const pattern::Pattern& segnaposto();

}  // namespace mirvessa::leak_scanner
