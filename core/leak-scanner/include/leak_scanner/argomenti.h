// The special-category topics (health, beliefs, political opinions, union membership, sex life,
// genetic and biometric data, ethnic origin, criminal offences) that a protected text still
// deals with after its identifiers were replaced: through the labels of its placeholders and
// through keywords of its remaining text.
//
// Called by the final check. Texts must be valid UTF-8. Pure; safe from any thread (the tables
// are compiled once and shared read-only).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirvessa::leak_scanner::argomenti {

// A placeholder: "[" LABEL "_" number "]", the number in any decimal digits.
inline constexpr std::string_view SEGNAPOSTO = R"(\[[A-Z][A-Z0-9_]*_\d+\])";

// One topic with its keyword alternatives; its pattern is (?i)\b(?:alt1|alt2|...)\b with
// Unicode classes and case folding.
struct Espressione {
  std::string_view argomento;
  std::span<const std::string_view> alternative;
};
// The nine topics, in the order in which results list them.
extern const std::span<const Espressione> ESPRESSIONI;

// A placeholder label that reveals a topic by itself.
struct EtichettaArgomento {
  std::string_view etichetta;
  std::string_view argomento;
};
extern const std::span<const EtichettaArgomento> ETICHETTE_ARGOMENTO;

// The topics of the text, in the order of ESPRESSIONI, each once. A keyword search that hits its
// computation limit counts as a match: an unchecked topic is treated as present.
std::vector<std::string> argomenti_particolari(std::string_view testo);

}  // namespace mirvessa::leak_scanner::argomenti
