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
  // Nothing is kept for an empty text: it costs nothing to work out again.
  if (testo.empty()) return nullptr;
  return prefiltro::indice_dell_ambito(testo);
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
