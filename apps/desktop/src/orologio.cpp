/*
 * Turns clock readings into whole Unix seconds and those into ISO 8601 UTC text, with its own
 * calendar arithmetic.
 */
#include "desktop/orologio.h"

#include <array>

#include <fmt/format.h>

namespace mirvessa::desktop {

namespace {

// Century years are leap only when divisible by 400: 2000 is, 1900 is not.
bool bisestile(std::uint64_t anno) {
  return anno % 400 == 0 || (anno % 4 == 0 && anno % 100 != 0);
}

}  // namespace

std::uint64_t adesso_unix(std::chrono::system_clock::time_point adesso) {
  const auto secondi = std::chrono::duration_cast<std::chrono::seconds>(adesso.time_since_epoch()).count();
  // Times before 1970 become 0, as the result is unsigned.
  return secondi < 0 ? 0 : static_cast<std::uint64_t>(secondi);
}

std::string adesso_iso(std::chrono::system_clock::time_point adesso) {
  return iso_di(adesso_unix(adesso));
}

std::string iso_di(std::uint64_t secondi) {
  std::uint64_t giorni = secondi / 86'400;
  std::uint64_t anno = 1970;
  // Any 400 consecutive years hold 146,097 days: far dates cost no year-by-year walk.
  anno += giorni / 146'097 * 400;
  giorni %= 146'097;
  for (;;) {
    const std::uint64_t lunghezza = bisestile(anno) ? 366 : 365;
    if (giorni < lunghezza) break;
    giorni -= lunghezza;
    ++anno;
  }
  const std::array<std::uint64_t, 12> mesi = {
      31, bisestile(anno) ? 29u : 28u, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // For 951782400, day 11016, the year loop leaves 59 in 2000; taking off January's 31 leaves 28,
  // below February's 29, hence 2000-02-29.
  std::uint64_t mese = 0;
  while (mese < 11 && giorni >= mesi[mese]) giorni -= mesi[mese++];
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", anno, mese + 1, giorni + 1,
                     (secondi % 86'400) / 3'600, (secondi % 3'600) / 60, secondi % 60);
}

}  // namespace mirvessa::desktop
