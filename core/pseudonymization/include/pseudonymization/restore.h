// Restore: puts the original values back into a text that carries placeholders, typically an
// AI answer, which may return them bent: in Markdown bold, with blanks or angle brackets, or bare.
//
// Per mapping entry, in mapping order, on the text as earlier entries left it: every intact
// occurrence is replaced, and so is, once, the leftmost bent form that is not an intact one
//   \*{0,2}[\[<]\s*NAME\s*[\]>]\*{0,2}  |  \bNAME\b        (NAME = placeholder without brackets)
// which is reported as altered; an entry found in neither form is reported missing.
//
// Linear in the text and the mapping for the placeholders the program writes ("[CODICE_FISCALE_3]");
// damaged placeholders, and values that bring names or brackets of later entries into the text,
// cost a search of the text per entry (restore.cpp says when).
//
// Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "pseudonymization/mapping.h"
#include "shared_types/pattern.h"

namespace mirvessa::pseudonymization {

struct RestoreReport {
  std::string restored_text;
  std::vector<std::string> missing_placeholders;  // placeholders found in no form, mapping order
  std::vector<std::string> altered_placeholders;  // the exact bent text replaced, mapping order
  std::uint64_t placeholders_in_mapping = 0;
  std::uint64_t placeholders_restored = 0;  // entries, not occurrences
  bool operator==(const RestoreReport&) const = default;
};

// Requires valid UTF-8. Fails only when a bent-form search hits the pattern engine's limits;
// that is reported, never taken for a missing placeholder.
std::expected<RestoreReport, pattern::PatternError> restore_detailed(std::string_view testo,
                                                                     const EntityMapping& mapping);

}  // namespace mirvessa::pseudonymization
