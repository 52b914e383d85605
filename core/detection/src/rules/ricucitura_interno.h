// What the stitching shares between the stretches it reads (ricucitura_tratti.cpp) and the search
// over them (ricucitura.cpp): the labels before a re-joined number, the break sequences, the
// byte classes of a joint.
//
// Internal to the stitching. Pure.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "detection/rules/compatte.h"
#include "detection/rules/contesto.h"
#include "rules/ricucitura.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::ricucitura {

// A card or VAT number re-joined across a plain break could be two unrelated numbers on
// consecutive lines; one of these words before it says it is one number.
constexpr std::array<std::string_view, 6> ETICHETTE_CARTA{"carta",      "card", "visa",
                                                          "mastercard", "amex", "pan"};
constexpr std::array<std::string_view, 4> ETICHETTE_PARTITA_IVA{"iva", "vat", "p.i", "partita"};
constexpr std::size_t FINESTRA_ETICHETTA = 50;
constexpr std::size_t CARATTERI_DEL_CODICE = 16;

// Bytes of the kinds the walks below read, one table each: a walk reads a run of them, and a
// table answers without the branches of a chain of comparisons.
using Classe = std::array<bool, 256>;

constexpr Classe classe_di(std::string_view altri, bool alfanumerici) {
  Classe classe{};
  for (int b = 0; b < 256; ++b) {
    classe[b] = alfanumerici && ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'));
  }
  for (const char c : altri) classe[static_cast<unsigned char>(c)] = true;
  return classe;
}

constexpr Classe ALFANUMERICI = classe_di("", true);

inline bool alfanumerico_ascii(char c) {
  return ALFANUMERICI[static_cast<unsigned char>(c)];
}

inline bool spazio_o_tab(char c) {
  return c == ' ' || c == '\t';
}

// Length of the break sequence at `pos` (optional "-", blanks, one line break, blanks) and
// whether it began with "-"; nullopt when there is none.
inline std::optional<std::pair<std::size_t, bool>> sequenza_di_a_capo(std::string_view testo,
                                                                      std::size_t pos) {
  std::size_t i = pos;
  const bool trattino = i < testo.size() && testo[i] == '-';
  if (trattino) ++i;
  while (i < testo.size() && spazio_o_tab(testo[i])) ++i;
  if (i >= testo.size()) return std::nullopt;
  if (testo[i] == '\r') {
    ++i;
    if (i < testo.size() && testo[i] == '\n') ++i;
  } else if (testo[i] == '\n') {
    ++i;
  } else {
    return std::nullopt;
  }
  while (i < testo.size() && spazio_o_tab(testo[i])) ++i;
  return std::make_pair(i - pos, trattino);
}

inline bool contiene_spazio(std::string_view valore) {
  std::size_t pos = 0;
  while (pos < valore.size()) {
    std::size_t lunghezza = 0;
    if (unicode::spazio(utf8::decodifica(valore, pos, &lunghezza))) return true;
    pos += lunghezza;
  }
  return false;
}

inline bool etichetta_prima(const Vista& vista, const Compatta& c,
                            std::span<const std::string_view> etichette) {
  const std::string prima = unicode::minuscolo(contesto::prima_di(vista.testo, c.inizio, FINESTRA_ETICHETTA));
  return std::any_of(etichette.begin(), etichette.end(),
                     [&](std::string_view e) { return prima.find(e) != std::string::npos; });
}

// The first joint of the view after `pos`.
inline auto prima_giuntura_dopo(const Vista& vista, std::size_t pos) {
  return std::upper_bound(vista.giunture.begin(), vista.giunture.end(), pos,
                          [](std::size_t p, const auto& g) { return p < g.first; });
}

}  // namespace mirvessa::detection::rules::ricucitura
