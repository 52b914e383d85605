// The spans a recogniser has already reported, when it reports a candidate only if it overlaps
// none of them. The spans taken never overlap one another, so a candidate is compared with its
// two neighbours instead of the whole list: a text with a great many findings stays linear.
//
// Not shared between threads: one per call.
#pragma once

#include <cstddef>
#include <set>
#include <utility>

namespace mirvessa::detection::rules {

class IntervalliOccupati {
 public:
  // True when [inizio, fine) overlaps a span taken: each starts before the other ends.
  bool sovrappone(std::size_t inizio, std::size_t fine) const;
  // Requires !sovrappone(inizio, fine).
  void occupa(std::size_t inizio, std::size_t fine);

 private:
  std::set<std::pair<std::size_t, std::size_t>> intervalli_;  // by (start, end)
};

}  // namespace mirvessa::detection::rules
