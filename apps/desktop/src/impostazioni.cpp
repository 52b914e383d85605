#include "desktop/impostazioni.h"

#include <algorithm>

#include "marchio_di_build.h"

namespace mirvessa::desktop {

bool id_marchio_valido(const std::string& id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

std::optional<MarchioConfigurato> marchio_di_build() {
  const std::string id = MIRVESSA_BRAND_ID;
  if (id.empty()) return std::nullopt;
  const std::string colore = MIRVESSA_BRAND_COLOR;
  return MarchioConfigurato{id, MIRVESSA_BRAND_NAME,
                            colore.empty() ? std::nullopt : std::optional<std::string>(colore)};
}

}  // namespace mirvessa::desktop
