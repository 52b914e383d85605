#include "rules/cap.h"

#include <vector>

#include "detection/rules/contesto.h"
#include "rules/prefiltro.h"

namespace mirvessa::detection::rules::cap {

namespace {

// Five ASCII digits are five bytes; a run of other Unicode decimal digits is longer.
constexpr std::size_t LUNGHEZZA_CAP = 5;

const pattern::Pattern& cap_regex() {
  static const pattern::Pattern CAP_REGEX = pattern::Pattern::fisso(R"(\b\d{5}\b)");
  return CAP_REGEX;
}

}  // namespace

RisultatoRegola find_cap(std::string_view testo) {
  auto candidati = prefiltro::tutte_filtrate(cap_regex(), testo);
  if (!candidati) return std::unexpected(std::move(candidati.error()));
  std::vector<DetectedEntity> trovate;
  for (const pattern::Match& m : *candidati) {
    if (m.end() - m.start() != LUNGHEZZA_CAP) continue;
    if (!contesto::sembra_un_cap(testo, m.start(), m.end())) continue;
    trovate.push_back(nuova_regola(testo, m.start(), m.end(), "cap", trovate.size(), EntityCategory::Cap,
                                   ConfidenceLevel::High, false));
  }
  return trovate;
}

}  // namespace mirvessa::detection::rules::cap
