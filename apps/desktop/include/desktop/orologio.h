// The desktop application's clock: the current UTC time as "YYYY-MM-DDThh:mm:ssZ" and as Unix
// seconds, for the time stamps of the settings, the audit log and the update check.
//
// The calendar is worked out by hand so that the result does not depend on the C library's
// time-zone state. A clock set before 1970 counts as 1970-01-01T00:00:00Z.
//
// Pure; safe from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace mirvessa::desktop {

// Whole seconds since 1970-01-01T00:00:00Z, the fraction dropped; 0 before 1970.
std::uint64_t adesso_unix(std::chrono::system_clock::time_point adesso = std::chrono::system_clock::now());

std::string adesso_iso(std::chrono::system_clock::time_point adesso = std::chrono::system_clock::now());

// The text form of a number of seconds since 1970.
std::string iso_di(std::uint64_t secondi);

}  // namespace mirvessa::desktop
