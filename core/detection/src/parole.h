// The words of a text as the recognisers count them: maximal runs of characters that are not
// White_Space. Requires valid UTF-8; the views point into the text.
#pragma once

#include <string_view>
#include <vector>

namespace mirvessa::detection {

std::vector<std::string_view> parole(std::string_view testo);

}  // namespace mirvessa::detection
