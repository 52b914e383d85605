/*
 * Supplies the settings fixed when the program is built, with the brand and the addresses taken
 * from macros and the public keys written out as bytes, plus a check on brand ids that
 * marchio_di_build does not run itself.
 */
#include "desktop/impostazioni.h"

#include <algorithm>

#include "impostazioni_di_build.h"

namespace mirvessa::desktop {

// The test for empty is needed because all_of is true on an empty range. "a-1.b" passes; spaces,
// slashes and accented letters do not.
bool id_marchio_valido(const std::string& id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

std::optional<MarchioConfigurato> marchio_di_build() {
  const std::string id = MIRVESSA_BRAND_ID;
  // An empty id means no brand at all, whatever name or colour is set; an empty colour alone only
  // leaves the colour out.
  if (id.empty()) return std::nullopt;
  const std::string colore = MIRVESSA_BRAND_COLOR;
  return MarchioConfigurato{id, MIRVESSA_BRAND_NAME,
                            colore.empty() ? std::nullopt : std::optional<std::string>(colore)};
}

std::vector<crypto::firma::ChiavePubblica> chiavi_pacchetti_di_build() {
  return {{0x19, 0x79, 0xe1, 0x1e, 0xb5, 0xe8, 0x96, 0x3a, 0xb8, 0xc6, 0x07, 0xdf, 0x33, 0xac, 0xc3, 0xc4,
           0x65, 0xbd, 0x53, 0x74, 0x9c, 0x84, 0x88, 0xe7, 0x98, 0x62, 0xe1, 0xe2, 0x35, 0xa4, 0x87, 0x69}};
}

std::string manifest_aggiornamenti_di_build() {
  return MIRVESSA_UPDATE_MANIFEST_URL;
}

std::string base_marchi_di_build() {
  return MIRVESSA_VENDOR_BASE_URL;
}

crypto::firma::ChiavePubblica chiave_aggiornamenti_di_build() {
  // Its private half never enters the repository.
  return {0x63, 0xe1, 0x36, 0xfa, 0xb5, 0x0e, 0x2b, 0xa7, 0xe0, 0xf2, 0x3a, 0xfa, 0x1e, 0x21, 0x1a, 0x3a,
          0x3f, 0xaa, 0xc2, 0x2d, 0x0d, 0x36, 0xed, 0xad, 0x13, 0x72, 0x04, 0x3e, 0x26, 0xb0, 0xf2, 0xd7};
}

}  // namespace mirvessa::desktop
