/*
 * Two ways of keeping taken spans and answering the same overlap question: an ordered set searched
 * around the query, and bitmaps tested a 64-bit word at a time. Callers query before adding, since
 * both rely on the held spans being disjoint.
 */
#include "rules/intervalli.h"

#include <algorithm>
#include <iterator>

namespace mirvessa::detection::rules {

bool Occupati::sovrappone(std::size_t inizio, std::size_t fine) const {
  auto vicino = intervalli_.lower_bound({inizio, 0});
  if (vicino != intervalli_.begin()) {
    const auto& precedente = *std::prev(vicino);
    if (precedente.first < fine && inizio < precedente.second) return true;
  }
  // A non-empty span starting here overlaps at once; only an empty one at inizio itself is passed
  // over.
  for (; vicino != intervalli_.end() && vicino->first < fine; ++vicino) {
    if (inizio < vicino->second) return true;
  }
  return false;
}

namespace {

constexpr std::size_t BIT = 64;

bool acceso(const std::vector<std::uint64_t>& bit, std::size_t i) {
  return (bit[i / BIT] >> (i % BIT)) & 1U;
}

// The bits [da, a) of one word, da < a <= da - da % BIT + BIT.
std::uint64_t maschera(std::size_t da, std::size_t a) {
  const std::size_t quanti = a - da;
  // Shifting a 64-bit value by 64 is undefined, so a full word gets its own case.
  const std::uint64_t bassi = quanti == BIT ? ~std::uint64_t{0} : (std::uint64_t{1} << quanti) - 1;
  return bassi << (da % BIT);
}

}  // namespace

// The extra word keeps an empty query at lunghezza in bounds, even when lunghezza is a multiple of
// 64.
OccupatiPerByte::OccupatiPerByte(std::size_t lunghezza)
    : coperti_(lunghezza / BIT + 1, 0), inizi_(lunghezza / BIT + 1, 0) {}

bool OccupatiPerByte::sovrappone(std::size_t inizio, std::size_t fine) const {
  if (inizio == fine) {
    // Strictly inside a held span: its byte is covered by a span that started earlier.
    return acceso(coperti_, inizio) && !acceso(inizi_, inizio);
  }
  for (std::size_t da = inizio; da < fine;) {
    // Stops at the word's end: [70, 130) is checked as [70, 128), then [128, 130).
    const std::size_t a = std::min(fine, da - da % BIT + BIT);
    if (coperti_[da / BIT] & maschera(da, a)) return true;
    da = a;
  }
  // Strict at both ends: an empty span on either edge of the query only touches it.
  const auto vuoto = vuoti_.upper_bound(inizio);
  return vuoto != vuoti_.end() && *vuoto < fine;
}

void OccupatiPerByte::aggiungi(std::size_t inizio, std::size_t fine) {
  if (inizio == fine) {
    vuoti_.insert(inizio);
    return;
  }
  inizi_[inizio / BIT] |= std::uint64_t{1} << (inizio % BIT);
  for (std::size_t da = inizio; da < fine;) {
    const std::size_t a = std::min(fine, da - da % BIT + BIT);
    coperti_[da / BIT] |= maschera(da, a);
    da = a;
  }
}

}  // namespace mirvessa::detection::rules
