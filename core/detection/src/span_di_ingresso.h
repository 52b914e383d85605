// The spans of a list of findings given once, in any order and overlapping one another as they
// may, for overlap tests in O(log n): those of a finished stage that a later one must not cover.
//
// Internal to detection. Not thread-safe; one per call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "shared_types/entity.h"

namespace mirvessa::detection {

class SpanDiIngresso {
 public:
  explicit SpanDiIngresso(std::span<const DetectedEntity> entita)
      : SpanDiIngresso(std::span<const std::span<const DetectedEntity>>(&entita, 1)) {}
  // The findings of the pieces one after another, as one list.
  explicit SpanDiIngresso(std::span<const std::span<const DetectedEntity>> pezzi) {
    std::size_t quanti = 0;
    for (const std::span<const DetectedEntity> pezzo : pezzi) quanti += pezzo.size();
    span_.reserve(quanti);
    for (const std::span<const DetectedEntity> pezzo : pezzi) {
      for (const DetectedEntity& e : pezzo) span_.emplace_back(e.start, e.end);
    }
    std::ranges::sort(span_);
    fine_massima_.reserve(span_.size());
    std::size_t massima = 0;
    for (const auto& [inizio, fine] : span_) {
      massima = std::max(massima, fine);
      fine_massima_.push_back(massima);
    }
  }

  // Some span starts before `fine` and ends after `inizio`: spans that only touch do not overlap,
  // an empty one overlaps what holds it strictly inside.
  bool sovrappone(std::size_t inizio, std::size_t fine) const {
    const auto oltre = std::ranges::lower_bound(span_, fine, {}, &std::pair<std::size_t, std::size_t>::first);
    const auto quanti = static_cast<std::size_t>(oltre - span_.begin());
    return quanti > 0 && fine_massima_[quanti - 1] > inizio;
  }

 private:
  std::vector<std::pair<std::size_t, std::size_t>> span_;  // sorted by start
  std::vector<std::size_t> fine_massima_;                  // greatest end among the first k+1
};

}  // namespace mirvessa::detection
