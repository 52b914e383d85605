// Arbitrary text whose first line is taken as a person name found at the start: every
// propagated finding lies inside the text on character boundaries, holds its own text, and
// overlaps neither the name nor another propagated finding; the list is sorted by start. The
// occurrences of the name's forms found in one pass over the text are those that searching each
// form's own pattern finds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "detection/propagazione.h"
#include "propagazione_ricerca.h"
#include "shared_types/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mirvessa;
  const std::string_view testo(reinterpret_cast<const char*>(data), size);
  if (!utf8::valido(testo)) return 0;
  const std::size_t fine_nome = std::min(testo.find('\n'), testo.size());
  DetectedEntity nome;
  nome.category = fine_nome % 2 == 0 ? EntityCategory::NomeCompleto : EntityCategory::Cognome;
  nome.original_value = std::string(testo.substr(0, fine_nome));
  nome.start = 0;
  nome.end = fine_nome;
  const std::vector<DetectedEntity> ingresso = {nome};
  const auto nuove = detection::propagazione::propaga_nomi(testo, ingresso);
  std::size_t fine_precedente = fine_nome;
  for (const DetectedEntity& e : nuove) {
    if (e.start >= e.end || e.end > testo.size()) std::abort();
    if (!utf8::confine(testo, e.start) || !utf8::confine(testo, e.end)) std::abort();
    if (e.original_value != testo.substr(e.start, e.end - e.start)) std::abort();
    // Sorted and pairwise apart, and after the name (which starts the text).
    if (e.start < fine_precedente) std::abort();
    fine_precedente = e.end;
  }

  const auto forme = detection::propagazione::forme_dei_nomi(ingresso);
  const auto tutte = [](std::size_t, std::size_t) { return true; };
  if (detection::propagazione::occorrenze_delle_forme(testo, forme, tutte) !=
      detection::propagazione::occorrenze_forma_per_forma(testo, forme, tutte))
    std::abort();
  return 0;
}
