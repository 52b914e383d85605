// `risolvi_sovrapposizioni`: the ranking of the engine applied to whole findings.
#include <cstddef>
#include <numeric>
#include <tuple>
#include <utility>
#include <vector>

#include "detection/detection.h"
#include "rules/sovrapposizioni.h"

namespace mirvessa::detection {

using rules::tenute_in_ordine;

std::vector<DetectedEntity> risolvi_sovrapposizioni(std::vector<DetectedEntity> entita) {
  const std::vector<std::pair<std::size_t, std::size_t>> tenute =
      tenute_in_ordine(entita.size(), [&](std::size_t i) {
        const DetectedEntity& e = entita[i];
        return std::tuple{e.start, e.end, e.deterministically_validated, e.category};
      });

  // The kept findings are moved to the front in place, so that no second list of findings is
  // ever held: each swap sends the finding it displaces to the slot it frees, and two arrays
  // follow where every finding went.
  std::vector<std::size_t> dove(entita.size());
  std::vector<std::size_t> chi(entita.size());
  std::iota(dove.begin(), dove.end(), std::size_t{0});
  std::iota(chi.begin(), chi.end(), std::size_t{0});
  for (std::size_t k = 0; k < tenute.size(); ++k) {
    const std::size_t voluta = tenute[k].second;
    const std::size_t da = dove[voluta];
    if (da == k) continue;
    std::swap(entita[k], entita[da]);
    const std::size_t spostata = chi[k];
    chi[da] = spostata;
    dove[spostata] = da;
    chi[k] = voluta;
    dove[voluta] = k;
  }
  entita.erase(entita.begin() + static_cast<std::ptrdiff_t>(tenute.size()), entita.end());
  return entita;
}

}  // namespace mirvessa::detection
