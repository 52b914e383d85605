// The spans a recogniser (or the engine) has already taken, for overlap checks that cost
// O(log n) instead of a walk over every finding so far.
//
// Not thread-safe; one per call.
#pragma once

#include <cstddef>
#include <set>
#include <utility>

namespace mirvessa::detection::rules {

class Occupati {
 public:
  // True when [inizio, fine) overlaps a held span: each starts before the other ends, so spans
  // that only touch do not overlap (an empty span strictly inside a held one does).
  bool sovrappone(std::size_t inizio, std::size_t fine) const;
  // Requires: the span overlaps none of the held ones.
  void aggiungi(std::size_t inizio, std::size_t fine) { intervalli_.emplace(inizio, fine); }

 private:
  // Ordered by (start, end). Pairwise non-overlapping, so ordered by end as well: only the span
  // before a query's start and those starting inside it can overlap it.
  std::set<std::pair<std::size_t, std::size_t>> intervalli_;
};

}  // namespace mirvessa::detection::rules
