// Detection on scanned or loosely typed text: the rule engine's findings plus every codice fiscale
// announced by a label ("Codice fiscale:", "C.F.", "cod. fisc.") that the rules missed because it
// is split into groups or carries an OCR letter/digit confusion.
//
// Requires valid UTF-8. Pure; safe from any thread (the label list is built once).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "detection/rules/regola.h"

namespace mirvessa::detection::da_scansione {

// The 86 label texts, longest first.
const std::vector<std::string>& etichette();

// The rule findings plus the labelled codici fiscali that overlap none of them, sorted by start.
// A pattern limit hit in the rule engine is passed on.
rules::RisultatoRegola scan_da_scansione(std::string_view testo);

// The labelled codici fiscali, label by label and left to right within a label (a value that a
// later label or occurrence announces again is taken once); ids "cf_etichetta_{k}", validated,
// `original_value` exactly as written. One pass over the text for all the labels.
std::vector<DetectedEntity> codici_fiscali_annunciati(std::string_view testo);

}  // namespace mirvessa::detection::da_scansione
