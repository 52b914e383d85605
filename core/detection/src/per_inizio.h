// Spans or values by their start, for the structure detectors: a std::map (or std::multimap)
// that holds its entries in a vector while their keys come in order; and findings put in order of
// start only when they are not in it already.
//
// Not thread-safe; one per call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "shared_types/entity.h"

namespace mirvessa::detection::strutture {

inline bool prima(const DetectedEntity& a, const DetectedEntity& b) {
  return a.start < b.start;
}

inline bool per_inizio(const std::vector<DetectedEntity>& entita) {
  return std::is_sorted(entita.begin(), entita.end(), prima);
}

// Stable: findings of equal start keep their order.
inline void ordina_per_inizio(std::vector<DetectedEntity>& entita) {
  std::stable_sort(entita.begin(), entita.end(), prima);
}

// Entries ordered by key as std::map (or, with `ripetute`, std::multimap: equal keys in the order
// they came) orders them. While the keys come in order, as each detector reads the text left to
// right, they are held in a vector, with no node to allocate for each; the first key out of
// order moves them all into the tree.
template <typename Valore, bool ripetute>
class PerInizio {
 public:
  using Voce = std::pair<std::size_t, Valore>;

  // Adds the entry as emplace does: without `ripetute`, not when its key is held already.
  void aggiungi(std::size_t chiave, Valore valore) {
    if (!nell_albero_) {
      if (in_fila_.empty() || in_fila_.back().first < chiave) {
        in_fila_.emplace_back(chiave, valore);
        return;
      }
      if (in_fila_.back().first == chiave) {
        if (ripetute) in_fila_.emplace_back(chiave, valore);
        return;
      }
      albero_.insert(in_fila_.begin(), in_fila_.end());
      in_fila_ = {};
      nell_albero_ = true;
    }
    albero_.emplace(chiave, valore);
  }

  // The first entry whose key is not below `chiave`, and the last one whose key is.
  std::optional<Voce> prima_da(std::size_t chiave) const {
    if (nell_albero_) {
      const auto voce = albero_.lower_bound(chiave);
      if (voce == albero_.end()) return std::nullopt;
      return Voce(*voce);
    }
    const auto voce = lower_bound_in_fila(chiave);
    if (voce == in_fila_.end()) return std::nullopt;
    return *voce;
  }
  std::optional<Voce> ultima_prima_di(std::size_t chiave) const {
    if (nell_albero_) {
      const auto voce = albero_.lower_bound(chiave);
      if (voce == albero_.begin()) return std::nullopt;
      return Voce(*std::prev(voce));
    }
    const auto voce = lower_bound_in_fila(chiave);
    if (voce == in_fila_.begin()) return std::nullopt;
    return *std::prev(voce);
  }

  // Whether an entry with a key in [da, a] satisfies `prova`.
  template <typename Prova>
  bool una_tra(std::size_t da, std::size_t a, Prova prova) const {
    if (nell_albero_) {
      const auto fine = albero_.upper_bound(a);
      for (auto voce = albero_.lower_bound(da); voce != fine; ++voce) {
        if (prova(voce->second)) return true;
      }
      return false;
    }
    for (auto voce = lower_bound_in_fila(da); voce != in_fila_.end() && voce->first <= a; ++voce) {
      if (prova(voce->second)) return true;
    }
    return false;
  }

 private:
  typename std::vector<Voce>::const_iterator lower_bound_in_fila(std::size_t chiave) const {
    return std::lower_bound(in_fila_.begin(), in_fila_.end(), chiave,
                            [](const Voce& voce, std::size_t k) { return voce.first < k; });
  }

  std::vector<Voce> in_fila_;
  std::conditional_t<ripetute, std::multimap<std::size_t, Valore>, std::map<std::size_t, Valore>> albero_;
  bool nell_albero_ = false;
};

}  // namespace mirvessa::detection::strutture
