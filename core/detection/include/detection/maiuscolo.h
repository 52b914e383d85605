// The capitals pass: all-capitals words rewritten in title case, so that a name written as
// "LUCIA FERRARI" can be offered to the recogniser as "Lucia Ferrari".
//
// Requires valid UTF-8. Pure; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirvessa::detection {

// The text with every word of two or more letters, all upper-case, rewritten as its first
// character followed by the lower case of the rest; nothing when no word changed. A word whose
// lower case would change its length in bytes is left as it is, so the result always has the
// input's length and every offset found in it points at the same word of the input.
std::optional<std::string> riscrivi_maiuscole(std::string_view testo);

}  // namespace mirvessa::detection
