// The rule engine: every deterministic recogniser run in one fixed order on a text and on its
// folded copy (look-alike and invisible characters folded), their findings mapped back, resolved,
// stitched across line breaks and merged with the structure findings.
//
// Called by the structure detectors (whole texts and single table cells) and by the leak scan.
// Every function requires valid UTF-8: the entry points of the program validate first. Pure; safe
// from any thread (the compiled patterns are shared read-only after their one-time compilation).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "detection/mappa_posizioni.h"
#include "detection/rules/regola.h"
#include "shared_types/entity.h"

namespace mirvessa::detection {

// The folded copy of a text. `inizio(i)` and `fine(i)` give, for byte i of `testo`, the start and
// the end (exclusive) of the input character that produced it; at `testo.size()` both give the
// input's length.
struct TestoNormalizzato {
  std::string testo;
  MappaPosizioni mappa;
  bool cambiato = false;

  std::size_t inizio(std::size_t i) const { return mappa.inizio(testo, i); }
  std::size_t fine(std::size_t i) const { return mappa.fine(testo, i); }
};

TestoNormalizzato normalizza_per_controllo(std::string_view testo);

// Findings of the rule engine and of structure detection, not overlapping, sorted by start.
// The error is a pattern search that hit its computation limit; the scan is then incomplete and
// must be treated as failed.
rules::RisultatoRegola scan_deterministic(std::string_view testo);

// The rule findings of the text and of its folded copy, merged and resolved.
rules::RisultatoRegola scan_deterministic_regole(std::string_view testo);

// The findings of all recognisers on exactly this text, resolved.
rules::RisultatoRegola scan_deterministic_su_testo(std::string_view testo);

// The non-overlapping subset chosen by ranking (validated, longer, earlier, category name),
// sorted by start. Takes ownership of the findings.
std::vector<DetectedEntity> risolvi_sovrapposizioni(std::vector<DetectedEntity> entita);

}  // namespace mirvessa::detection
