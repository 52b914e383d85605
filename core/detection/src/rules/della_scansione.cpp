#include "rules/della_scansione.h"

#include <algorithm>
#include <vector>

namespace mirvessa::detection::rules {

namespace {

// The instances of this thread. Built by the first one, so destroyed after the last.
std::vector<Dimenticabile*>& registrate() {
  thread_local std::vector<Dimenticabile*> tutte;
  return tutte;
}

}  // namespace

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

void dimentica_la_scansione() {
  for (Dimenticabile* d : registrate()) d->dimentica();
}

Dimenticabile::Dimenticabile() {
  registrate().push_back(this);
}

Dimenticabile::~Dimenticabile() {
  std::vector<Dimenticabile*>& tutte = registrate();
  tutte.erase(std::remove(tutte.begin(), tutte.end(), this), tutte.end());
}

}  // namespace mirvessa::detection::rules
