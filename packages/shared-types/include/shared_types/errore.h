// Errors are values: every fallible function returns std::expected<T, E>, where E is a small
// error class whose testo() is the complete Italian message the user reads. Nothing is thrown
// across module boundaries.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <string_view>

namespace mirvessa {

template <typename T, typename E>
using Result = std::expected<T, E>;

// A broken invariant (a fixed pattern that does not compile, a write that cannot fail failing):
// print one line on standard error and stop.
[[noreturn]] inline void invariante_violata(std::string_view messaggio) {
  std::fprintf(stderr, "mirvessa: %.*s\n", static_cast<int>(messaggio.size()), messaggio.data());
  std::abort();
}

}  // namespace mirvessa
