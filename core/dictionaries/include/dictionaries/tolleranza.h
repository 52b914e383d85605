// Tolerant normalisation: runs of blanks, and runs of leader characters (". . . .", "____")
// that stand in for a blank of a form, become one space, so that a dictionary pattern written
// for "Rif. 12345" also finds "Rif. .... 12345". A position map leads every byte of the
// normalised text back to the input text.
//
// Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvessa::dictionaries::tolleranza {

struct TestoNormalizzato {
  std::string testo;
  // One input offset per byte of `testo` (the byte that produced it), then the input's length.
  // Never decreases; takes character boundaries to character boundaries.
  std::vector<std::uint64_t> mappa;
};

// Only runs of blanks and leader characters change: letter case, accents and every other
// character are kept. Line breaks are never part of a run. Requires valid UTF-8.
TestoNormalizzato normalizza(std::string_view testo);

// The pattern with "(?i)" in front, unless it already holds "(?i)" or "(?i-" somewhere.
std::string senza_distinzione_di_maiuscole(std::string_view pattern);

}  // namespace mirvessa::dictionaries::tolleranza
