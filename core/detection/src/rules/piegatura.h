// The folding of look-alike and invisible characters: the engine's second run reads the text
// with them folded (`normalizza_per_controllo`, in detection.h), and looks first whether a text
// holds any.
//
// Internal to the engine. Pure.
#pragma once

#include <string_view>

namespace mirvessa::detection::rules {

// True when folding would remove or replace at least one character.
bool da_piegare(std::string_view testo);

}  // namespace mirvessa::detection::rules
