// Identifiers that a line break splits (PDF extraction, scans and e-mails wrap long numbers):
// the text is re-joined wherever a break cuts through a run of letters and digits, the checksum
// identifiers, card numbers and e-mail addresses are searched again on that view, and the ones
// that really cross a removed break come back mapped onto the text.
//
// Pure; safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "detection/rules/regola.h"
#include "shared_types/entity.h"

namespace mirvessa::detection::rules::ricucitura {

// The text with its removed break sequences left out. `inizi`/`fini` hold, for every byte of
// `testo`, the start and the end of the text character that produced it, plus one last entry
// each holding the text length. `giunture`: where, in the view, the two parts of a removed
// break meet, and whether the break began with a hyphen.
struct Vista {
  std::string testo;
  std::vector<std::size_t> inizi;
  std::vector<std::size_t> fini;
  std::vector<std::pair<std::size_t, bool>> giunture;
};

Vista costruisci_vista(std::string_view testo);

// The stitched findings, ids "ricucito-<start>-<end>" with text offsets, no placeholder, in the
// order they were found (not sorted). `tenute` are the findings the engine kept; only read.
RisultatoRegola dati_ricuciti(std::string_view testo, const std::vector<DetectedEntity>& tenute);

}  // namespace mirvessa::detection::rules::ricucitura
