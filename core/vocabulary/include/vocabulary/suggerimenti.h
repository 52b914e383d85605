// Suggested vocabulary terms: the words of a text written with a capital initial, alone or in
// sequences of up to four joined by plain spaces, that the vocabulary does not already cover,
// with how often each occurs. The suggestion command shows them; the user decides what to add.
//
// Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/json.h"
#include "vocabulary/vocabolario.h"

namespace mirvessa::vocabulary {

// One suggestion. JSON (written only): {"termine", "occorrenze"}.
struct Candidato {
  std::string termine;  // the first spelling met in the text, spaces included
  std::uint64_t occorrenze = 0;

  bool operator==(const Candidato&) const = default;
};

constexpr auto campi_json(json::Di<Candidato>) {
  return json::tabella<Candidato>("struct Candidato", json::campo("termine", &Candidato::termine),
                                  json::campo("occorrenze", &Candidato::occorrenze));
}

// At most `max` candidates, most frequent first, then by term byte for byte. A word counts when
// it begins with an upper-case letter, has at least three characters and is not a stop word; a
// sequence is left out when its normalised form has fewer than three characters or occurs inside
// the normalised term or alias of any entry, active or not. `testo` must be valid UTF-8.
std::vector<Candidato> estrai_candidati(const Vocabolario& vocabolario, std::string_view testo,
                                        std::uint64_t max);

}  // namespace mirvessa::vocabulary
