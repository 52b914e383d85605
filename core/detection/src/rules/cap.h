// Italian postal codes (CAP): five ASCII digits that stand where a CAP stands in an address.
//
// Pure; safe from any thread (the pattern is compiled once, on first use).
#pragma once

#include <string_view>

#include "detection/rules/regola.h"

namespace mirvessa::detection::rules::cap {

// The accepted postal codes in text order: ids "cap_<n>", placeholders "[CAP_<n+1>]", category
// Cap, High, never validated.
RisultatoRegola find_cap(std::string_view testo);

}  // namespace mirvessa::detection::rules::cap
