#include "anonymization/anonymize.h"

#include "shared_types/sostituzione.h"

namespace mirvessa::anonymization {

std::string anonymize(std::string_view testo, std::span<const DetectedEntity> entita) {
  const std::vector<DetectedEntity> preparate = sostituzione::prepara_sostituzioni(testo, entita);
  // The prepared spans are sorted and disjoint, so one forward pass gives the same text as
  // replacing them from the end towards the start.
  std::string risultato;
  risultato.reserve(testo.size());
  std::size_t copiato_fino = 0;
  for (const DetectedEntity& e : preparate) {
    risultato.append(testo.substr(copiato_fino, e.start - copiato_fino));
    risultato += '[';
    risultato += placeholder_label(e.category);
    risultato += ']';
    copiato_fino = e.end;
  }
  risultato.append(testo.substr(copiato_fino));
  return risultato;
}

}  // namespace mirvessa::anonymization
