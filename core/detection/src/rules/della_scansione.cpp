#include "rules/della_scansione.h"

namespace mirvessa::detection::rules {

std::shared_ptr<const prefiltro::IndiceParole> indice_della_scansione(std::string_view testo) {
  if (testo.empty()) return nullptr;
  std::shared_ptr<const prefiltro::IndiceParole> indice = prefiltro::indice_di(testo);
  // Every text but the scan's own gets one shared index that rules nothing out; at most one of
  // these two views can be the scan's text, so the other shows that index.
  if (indice == prefiltro::indice_di(testo.substr(1)) ||
      indice == prefiltro::indice_di(testo.substr(0, testo.size() - 1))) {
    return nullptr;
  }
  return indice;
}

}  // namespace mirvessa::detection::rules
