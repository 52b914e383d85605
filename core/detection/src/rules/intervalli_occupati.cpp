#include "rules/intervalli_occupati.h"

#include <iterator>

namespace mirvessa::detection::rules {

bool IntervalliOccupati::sovrappone(std::size_t inizio, std::size_t fine) const {
  auto vicino = intervalli_.lower_bound({inizio, 0});
  // Spans that start earlier also end in start order, so only the last of them can reach in.
  if (vicino != intervalli_.begin()) {
    const auto& precedente = *std::prev(vicino);
    if (precedente.first < fine && inizio < precedente.second) return true;
  }
  for (; vicino != intervalli_.end() && vicino->first < fine; ++vicino) {
    if (inizio < vicino->second) return true;
  }
  return false;
}

void IntervalliOccupati::occupa(std::size_t inizio, std::size_t fine) {
  intervalli_.emplace(inizio, fine);
}

}  // namespace mirvessa::detection::rules
