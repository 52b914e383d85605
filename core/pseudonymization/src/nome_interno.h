// How a placeholder text splits into its parts, shared by numbering, reuse and restore.
#pragma once

#include <string_view>

namespace mirvessa::pseudonymization::interno {

// The placeholder without every leading "[" and every trailing "]": PERSONA_1 for [PERSONA_1].
inline std::string_view nome_interno(std::string_view placeholder) {
  const std::size_t inizio = placeholder.find_first_not_of('[');
  if (inizio == std::string_view::npos) return {};
  placeholder.remove_prefix(inizio);
  const std::size_t ultimo = placeholder.find_last_not_of(']');
  return placeholder.substr(0, ultimo + 1);
}

struct Parti {
  std::string_view etichetta;  // before the last "_"; empty when there is none
  std::string_view numero;     // after the last "_"
  bool ha_separatore = false;
};

inline Parti parti_di(std::string_view placeholder) {
  const std::string_view nome = nome_interno(placeholder);
  const std::size_t separatore = nome.rfind('_');
  if (separatore == std::string_view::npos) return {};
  return {nome.substr(0, separatore), nome.substr(separatore + 1), true};
}

}  // namespace mirvessa::pseudonymization::interno
