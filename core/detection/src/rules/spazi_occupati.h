// The spans a recogniser has already taken, for recognisers whose later passes skip any
// candidate that overlaps an earlier finding. Checking a candidate costs a lookup, not a walk
// over all findings, so a long text full of candidates stays cheap.
#pragma once

#include <cstddef>
#include <iterator>
#include <map>

namespace mirvessa::detection::rules {

// Requires non-empty spans that never overlap each other (a span is only taken when free).
class SpaziOccupati {
 public:
  // True when [inizio, fine) overlaps no span taken so far; spans that only touch are free.
  bool libero(std::size_t inizio, std::size_t fine) const {
    // Disjoint spans ordered by start are ordered by end too: only the neighbours can overlap.
    const auto dopo = spazi_.lower_bound(inizio);
    if (dopo != spazi_.end() && dopo->first < fine) return false;
    return dopo == spazi_.begin() || std::prev(dopo)->second <= inizio;
  }
  void prendi(std::size_t inizio, std::size_t fine) { spazi_.emplace(inizio, fine); }

 private:
  std::map<std::size_t, std::size_t> spazi_;  // start -> end
};

}  // namespace mirvessa::detection::rules
