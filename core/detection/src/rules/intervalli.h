// The spans a recogniser (or the engine) has already taken, for overlap checks that cost
// O(log n) instead of a walk over every finding so far.
//
// Not thread-safe; one per call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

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

// The same contract as Occupati for spans within [0, lunghezza] (start <= end), kept as one bit
// per byte: no node per span, and a check costs a few words whatever order the spans come in.
// Memory is lunghezza / 4 bytes, so it suits spans over a text, not sparse far positions.
class OccupatiPerByte {
 public:
  explicit OccupatiPerByte(std::size_t lunghezza);
  bool sovrappone(std::size_t inizio, std::size_t fine) const;
  // Requires: the span overlaps none of the held ones.
  void aggiungi(std::size_t inizio, std::size_t fine);

 private:
  std::vector<std::uint64_t> coperti_;  // bit i: byte i lies in a held span
  std::vector<std::uint64_t> inizi_;    // bit i: a held non-empty span starts at byte i
  // Empty held spans cover no byte; they overlap only spans around them, and are rare.
  std::set<std::size_t> vuoti_;
};

}  // namespace mirvessa::detection::rules
