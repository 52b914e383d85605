// The speaker of a record of a debate, a lone surname in capitals that the shape rules of a name
// alone would drop: read from where the request text puts it.
#pragma once

#include <cstddef>
#include <string_view>

namespace mirvessa::detection {

// Whether the span [inizio, fine) of `testo` is one word in capitals of four letters or more that
// opens the text, a line or a sentence and is followed by a full stop and a capital, or by a group
// in parentheses and a full stop: "ZANCHETTA. Chiedo di parlare", "ZANCHETTA (Misto). Grazie".
bool oratore_di_verbale(std::string_view testo, std::size_t inizio, std::size_t fine);

}  // namespace mirvessa::detection
