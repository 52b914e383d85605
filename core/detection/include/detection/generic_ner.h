// The name recogniser's entities turned into findings, and the shape tests a person, place or
// organisation name must pass.
//
// Called by the recogniser session and its one-shot run for every answer, and by the provider's
// capitals pass. Every text argument must be valid UTF-8. Pure; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/entity.h"

namespace mirvessa::detection {

// One entity as the recogniser reports it: byte offsets into the UTF-8 text of the request,
// end exclusive, signed because they come from outside.
struct GenericNerEntity {
  std::string text;
  std::string label;  // "PER", "LOC" and "ORG" are kept; every other label is dropped
  std::int64_t start = 0;
  std::int64_t end = 0;

  bool operator==(const GenericNerEntity&) const = default;
};

// As the recogniser writes it: an object with all four keys (others ignored).
constexpr auto campi_json(json::Di<GenericNerEntity>) {
  using G = GenericNerEntity;
  return json::tabella<G>("struct GenericNerEntity", json::Forma{.array_ammesso = false},
                          json::campo("text", &G::text), json::campo("label", &G::label),
                          json::campo("start", &G::start), json::campo("end", &G::end));
}

// Lower-case words that make up captions and form labels rather than names ("codice",
// "fiscale", "via", "srl", months, units...), in their fixed order.
extern const std::span<const std::string_view> PAROLE_DI_STRUTTURA;

// One finding per entity that passes the shape rules, in input order, with ids
// "ner_<label>_<n>" numbered over the findings emitted so far. A person's value is cut to its
// name part. Entities with a negative start or an end before the start cannot be placed and are
// dropped; offsets past the text are not checked here (the caller knows the text). Given the
// request's text, a lone surname in capitals where a record of a debate puts its speaker is kept
// too ("ZANCHETTA. Chiedo di parlare"), which its shape alone would not let through.
std::vector<DetectedEntity> converti_entita(std::span<const GenericNerEntity> entita,
                                            std::string_view richiesta = {});

// The name-like prefix of a text: letters, spaces, inner hyphens and apostrophes, an apostrophe
// that writes an accent before a blank ("Andre' Gide"), initials.
struct TaglioNome {
  bool accettabile = false;   // long enough and shaped like a person name
  std::size_t lunghezza = 0;  // bytes of the prefix, trailing separators removed
};
TaglioNome taglia_al_nome(std::string_view testo);

// Whether the capitals of a text fit a person name: "Lucia Ferrari", "LUCIA FERRARI" and a
// surname first in capitals as lists write it ("FERRARI Lucia") do; other mixes ("Lucia FERRARI",
// "AC Milan") and four or more all-capitals words do not. Initials ("L.", "G.B.") count as
// neither: "L. Ferrari" and "M. ROSSI" fit, initials alone do not; so does a single capital beside
// a written name, an initial whose full stop the finding leaves out ("Simone C").
bool e_una_forma_di_nome(std::string_view testo);

// Whether a word is a Roman number of two letters or more up to 39, all in capitals or all in
// lower case ("XVI", "ii"): a regnal number after a given name.
bool numero_romano(std::string_view parola);

// Whether every word of the text, reduced to its letters and digits and lower-cased, is one of
// PAROLE_DI_STRUTTURA ("Codice Fiscale", "C.F.").
bool e_solo_struttura_del_documento(std::string_view testo);

}  // namespace mirvessa::detection
