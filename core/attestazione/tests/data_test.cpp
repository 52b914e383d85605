/*
 * Checks how an instant is written in RFC 3339 and how such text is turned into a readable Italian
 * date. The reading side works on the text alone, the writing side on an instant and an offset;
 * only `quando_di` depends on the process time zone.
 */
#include "attestazione/data.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

namespace mirvessa::attestazione {
namespace {

using namespace std::chrono;

TEST(DataLeggibile, Tabella) {
  struct Caso {
    std::string_view quando;
    std::string_view atteso;
  };
  // Seconds are dropped, and offset minutes appear only when not zero. The month must be 01 to 12
  // but the day is not checked against the calendar, hence `45 marzo`; text that does not fit
  // comes back unchanged.
  constexpr Caso casi[] = {
      {"2025-03-05T09:07:44Z", "5 marzo 2025, ore 09:07 (UTC)"},
      {"2025-03-05T15:30:12.25+01:00", "5 marzo 2025, ore 15:30 (UTC+01)"},
      {"2025-03-05T15:30:12+05:30", "5 marzo 2025, ore 15:30 (UTC+05:30)"},
      {"2025-03-05T15:30:12-08:00", "5 marzo 2025, ore 15:30 (UTC-08)"},
      {"2025-03-45T10:00:00Z", "45 marzo 2025, ore 10:00 (UTC)"},
      {"2025-12-01T10:00:00", "1 dicembre 2025, ore 10:00"},
      {"+2025-01-09T1", "9 gennaio 2025, ore 1"},
      {"2025-13-05T10:00:00Z", "2025-13-05T10:00:00Z"},
      {"2025-00-05T10:00:00Z", "2025-00-05T10:00:00Z"},
      {"20250305", "20250305"},
      {"2025-03T10:00Z", "2025-03T10:00Z"},
      {"2025-03-05-1T10:00Z", "2025-03-05-1T10:00Z"},
      {"2025-0x-05T10:00Z", "2025-0x-05T10:00Z"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(data_leggibile(caso.quando), caso.atteso) << caso.quando;
}

TEST(Momento, Rfc3339EZonaLocale) {
  const auto istante = sys_days{2025y / March / 5} + 8h + 7min + 44s + 250ms;
  EXPECT_EQ(rfc3339(istante, 0), "2025-03-05T08:07:44.25Z");
  EXPECT_EQ(rfc3339(sys_days{2025y / March / 5} + 8h, 3600), "2025-03-05T09:00:00+01:00");
  // An offset of -19800 seconds is -05:30, which takes one nanosecond past midnight back to 18:30
  // of the day before.
  EXPECT_EQ(rfc3339(sys_days{2025y / March / 5} + 1ns, -19800), "2025-03-04T18:30:00.000000001-05:30");
  // A full day is out of range, and 3601 seconds is not a whole number of minutes, so `+hh:mm`
  // cannot express it.
  EXPECT_FALSE(rfc3339(istante, 86'400));
  EXPECT_FALSE(rfc3339(istante, 3601));

  const char* prima = std::getenv("TZ");
  // Copied because `setenv` may invalidate the pointer from `getenv`.
  const std::string salvato = prima ? prima : "";
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(quando_di(istante), "2025-03-05T08:07:44.25Z");
  setenv("TZ", "Europe/Rome", 1);
  tzset();
  EXPECT_EQ(quando_di(istante), "2025-03-05T09:07:44.25+01:00");
  // A variable that was unset must be unset again, since an empty `TZ` is a different state.
  if (prima) {
    setenv("TZ", salvato.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
}  // namespace mirvessa::attestazione
