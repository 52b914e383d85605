// RFC 3339 date-times with offset, as the user interface writes them
// ("2025-01-01T00:00:00Z", "2025-01-01T00:00:00.123+01:00").
//
// Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace mirvessa::storage {

// Unix seconds of a full date-time: YYYY-MM-DD, "T", hh:mm:ss, an optional fraction ("." and
// one or more digits, ignored), then "Z" or a numeric offset ±hh:mm, which is applied. A
// second of 60 (a leap second) counts as 59. Anything else, including surrounding blanks,
// lower-case "t"/"z" and dates that do not exist, gives nullopt.
std::optional<std::int64_t> secondi_unix_rfc3339(std::string_view testo);

}  // namespace mirvessa::storage
