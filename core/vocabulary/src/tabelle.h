// The data tables of the normalisation and of the suggestions, generated from their description
// by tools/estrai_tabelle_vocabolario.py.
#pragma once

#include <string_view>
#include <utility>

namespace mirvessa::vocabulary::tabelle {

#include "vocabolario_tabelle.inc"

}  // namespace mirvessa::vocabulary::tabelle
