/*
 * Turns raw findings on a text into ordered, non-overlapping spans ready for replacement. Each
 * finding is filtered, widened to whole UTF-8 characters and sorted by start; a single pass then
 * appends it or folds it into the last result through `fondi`. That pass compares with the last
 * result alone, so it depends on the sort.
 */
#include "shared_types/sostituzione.h"

#include <algorithm>

#include "shared_types/utf8.h"

namespace mirvessa::sostituzione {
namespace {

// Merges F into the kept finding K: the validated one wins, else the longer, else K.
void fondi(std::string_view testo, DetectedEntity& kept, const DetectedEntity& incoming) {
  bool vince_incoming = false;
  // The winner must be picked before the flag and span of `kept` change below. With kept 0–10 and
  // incoming 8–20, 12 > 10, so the incoming identity takes the merged span 0–20.
  if (kept.deterministically_validated != incoming.deterministically_validated) {
    vince_incoming = incoming.deterministically_validated;
  } else {
    vince_incoming = (incoming.end - incoming.start) > (kept.end - kept.start);
  }
  if (vince_incoming) {
    kept.id = incoming.id;
    kept.category = incoming.category;
    kept.source = incoming.source;
    kept.confidence = incoming.confidence;
    kept.review_status = incoming.review_status;
  }
  // One unvalidated part leaves the whole union unvalidated, so a validated finding that overlaps
  // it later still wins.
  kept.deterministically_validated = kept.deterministically_validated && incoming.deterministically_validated;
  kept.start = std::min(kept.start, incoming.start);
  kept.end = std::max(kept.end, incoming.end);
  kept.original_value.assign(testo.substr(kept.start, kept.end - kept.start));
}

}  // namespace

std::vector<DetectedEntity> prepara_sostituzioni(std::string_view testo,
                                                 std::span<const DetectedEntity> entita) {
  // Filter and align on pointers first, so each surviving finding is copied exactly once.
  struct Allineata {
    const DetectedEntity* entita;
    std::size_t start;
    std::size_t end;
  };
  std::vector<Allineata> allineate;
  allineate.reserve(entita.size());
  for (const DetectedEntity& e : entita) {
    // An `end` past the text is kept, because `confine_successivo` clamps it to the text's size.
    if (e.start >= e.end || e.start >= testo.size()) continue;
    const std::size_t inizio = utf8::confine_precedente(testo, e.start);
    const std::size_t fine = utf8::confine_successivo(testo, e.end);
    if (inizio >= fine) continue;
    allineate.push_back({&e, inizio, fine});
  }
  std::stable_sort(allineate.begin(), allineate.end(), [](const Allineata& a, const Allineata& b) {
    if (a.start != b.start) return a.start < b.start;
    // At equal starts the longer span comes first; identical spans keep their input order.
    return a.end > b.end;
  });

  std::vector<DetectedEntity> risultato;
  risultato.reserve(allineate.size());
  for (const Allineata& a : allineate) {
    // Touching spans stay apart: 0–5 and 5–9 give two results.
    if (!risultato.empty() && a.start < risultato.back().end) {
      DetectedEntity incoming = *a.entita;
      incoming.start = a.start;
      incoming.end = a.end;
      fondi(testo, risultato.back(), incoming);
      continue;
    }
    DetectedEntity copia = *a.entita;
    copia.start = a.start;
    copia.end = a.end;
    risultato.push_back(std::move(copia));
  }
  return risultato;
}

}  // namespace mirvessa::sostituzione
