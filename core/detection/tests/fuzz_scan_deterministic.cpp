// Arbitrary valid UTF-8 through the whole rule engine: every finding must lie inside the text on
// character boundaries and hold exactly the text it covers, and the list must be sorted by start.
// A search that hits its computation limit is an allowed outcome.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "detection/detection.h"
#include "shared_types/utf8.h"

namespace {

[[noreturn]] void violata(const char* regola) {
  std::fprintf(stderr, "fuzz_scan_deterministic: %s\n", regola);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view testo(reinterpret_cast<const char*>(data), size);
  // The engine's callers validate first; invalid input never reaches it.
  if (!mirvessa::utf8::valido(testo)) return -1;
  const auto trovate = mirvessa::detection::scan_deterministic(testo);
  if (!trovate) return 0;
  std::size_t inizio_precedente = 0;
  for (const mirvessa::DetectedEntity& e : *trovate) {
    if (e.start > e.end || e.end > testo.size()) violata("span fuori dal testo");
    if (!mirvessa::utf8::confine(testo, e.start) || !mirvessa::utf8::confine(testo, e.end)) {
      violata("span non su confini di carattere");
    }
    if (e.original_value != testo.substr(e.start, e.end - e.start)) violata("valore diverso dal testo");
    if (e.start < inizio_precedente) violata("elenco non ordinato per inizio");
    inizio_precedente = e.start;
  }
  return 0;
}
