#include "rules/intervalli.h"

#include <iterator>

namespace mirvessa::detection::rules {

bool Occupati::sovrappone(std::size_t inizio, std::size_t fine) const {
  auto vicino = intervalli_.lower_bound({inizio, 0});
  if (vicino != intervalli_.begin()) {
    const auto& precedente = *std::prev(vicino);
    if (precedente.first < fine && inizio < precedente.second) return true;
  }
  for (; vicino != intervalli_.end() && vicino->first < fine; ++vicino) {
    if (inizio < vicino->second) return true;
  }
  return false;
}

}  // namespace mirvessa::detection::rules
