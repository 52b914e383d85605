/*
 * Pins secondi_unix_rfc3339 with a single table that pairs each text with its Unix seconds, or
 * with no value where the text must be refused.
 */
#include "storage/rfc3339.h"

#include <optional>

#include <gtest/gtest.h>

namespace mirvessa::storage {
namespace {

TEST(Rfc3339, Tabella) {
  struct Caso {
    const char* testo;
    std::optional<std::int64_t> secondi;
  };
  // The offset is taken away to reach UTC: 12:00 at -05:30 is 17:30, so 1709164800 + 63000 =
  // 1709227800. Fractions are dropped, not rounded, and second 60 gives the same value as second
  // 59. Refused texts include impossible dates such as 29 February 1900, lower-case letters,
  // spaces at the ends and offsets without a colon.
  const Caso casi[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"1969-12-31T23:59:59Z", -1},
      {"2025-01-01T00:00:00+01:00", 1735686000},
      {"2024-02-29T12:00:00-05:30", 1709227800},
      {"2000-03-01T00:00:00Z", 951868800},
      {"2025-03-01T10:00:00.123456789Z", 1740823200},
      {"2025-03-01T10:00:00.9+00:00", 1740823200},
      {"2016-12-31T23:59:60Z", 1483228799},
      {"0000-01-01T00:00:00Z", -62167219200},
      {"9999-12-31T23:59:59Z", 253402300799},
      {"", std::nullopt},
      {"parola", std::nullopt},
      {"2025-01-01", std::nullopt},
      {"2025-01-01T00:00:00", std::nullopt},
      {"2025-01-01 00:00:00Z", std::nullopt},
      {"2025-01-01t00:00:00z", std::nullopt},
      {"2025-01-01T00:00:00z", std::nullopt},
      {" 2025-01-01T00:00:00Z", std::nullopt},
      {"2025-01-01T00:00:00Z ", std::nullopt},
      {"2025-02-29T00:00:00Z", std::nullopt},
      {"1900-02-29T00:00:00Z", std::nullopt},
      {"2025-04-31T00:00:00Z", std::nullopt},
      {"2025-13-01T00:00:00Z", std::nullopt},
      {"2025-00-10T00:00:00Z", std::nullopt},
      {"2025-01-01T24:00:00Z", std::nullopt},
      {"2025-01-01T00:60:00Z", std::nullopt},
      {"2025-01-01T00:00:61Z", std::nullopt},
      {"2025-1-01T00:00:00Z", std::nullopt},
      {"+2025-01-01T00:00:00Z", std::nullopt},
      {"2025-01-01T00:00:00.Z", std::nullopt},
      {"2025-01-01T00:00:00+0100", std::nullopt},
      {"2025-01-01T00:00:00+01", std::nullopt},
      {"2025-01-01T00:00:00+24:00", std::nullopt},
      {"2025-01-01T00:00:00+01:60", std::nullopt},
      {"2025-01-01T00:00:00Z+01:00", std::nullopt},
  };
  for (const Caso& caso : casi) {
    // EXPECT lets the remaining rows run after a mismatch, and the printed text tells which row
    // failed.
    EXPECT_EQ(secondi_unix_rfc3339(caso.testo), caso.secondi) << caso.testo;
  }
}

}  // namespace
}  // namespace mirvessa::storage
