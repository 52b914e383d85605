// The moment of an attestation and its readable Italian form.
//
// `quando_di` reads the local time zone (localtime_r, so TZ); the rest is pure. Safe from any
// thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace mirvessa::attestazione {

// RFC 3339 of an instant at a UTC offset in seconds: the nanoseconds with their trailing zeros
// removed (none when zero), "Z" for a zero offset. Refuses a year outside 0 to 9999, an offset
// of 24 hours or more and an offset with a seconds part.
std::expected<std::string, std::string> rfc3339(std::chrono::sys_time<std::chrono::nanoseconds> istante,
                                                std::int64_t scostamento_secondi);

// The instant in the local offset of its second (from localtime_r); UTC when the call fails or
// the offset lies outside -93,599 to 93,599 seconds.
std::expected<std::string, std::string> quando_di(std::chrono::sys_time<std::chrono::nanoseconds> istante);

// "5 marzo 2025, ore 09:07 (UTC)"; a text that does not read as a date is returned unchanged.
std::string data_leggibile(std::string_view quando);

}  // namespace mirvessa::attestazione
