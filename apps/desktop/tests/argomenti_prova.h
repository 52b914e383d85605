// Command arguments for the tests, from a JSON text that the test knows to be valid.
#pragma once

#include <stdexcept>
#include <string_view>
#include <utility>

#include "shared_types/json.h"

namespace mirvessa::desktop::prova {

inline json::Valore argomenti(std::string_view testo) {
  auto valore = json::analizza(testo);
  if (!valore) throw std::runtime_error("argomenti di prova non validi");
  return std::move(*valore);
}

}  // namespace mirvessa::desktop::prova
