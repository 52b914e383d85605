// Identifiers without a format of their own, recognised by the label before them: employee and
// customer numbers, user ids and user names, loyalty and frequent-flyer cards, booking codes,
// vehicle registration documents, cheques and bills, and every code label of the trigger table.
// Also links to personal profile pages and masked account numbers ("****1234").
//
// Pure; safe from any thread (the rules and patterns are built once, on first use).
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "detection/rules/compatte.h"
#include "detection/rules/regola.h"

namespace mirvessa::detection::rules::identificativi_persona {

// One labelled-identifier rule.
struct Regola {
  // A pattern fragment when it holds a backslash, otherwise a plain label.
  std::string_view frammento;
  EntityCategory categoria;
  // A value without digits is accepted when it holds a dot (user names such as "anna.verdi").
  bool valori_puntati;
};

// The fixed rules, then one rule per code label of the trigger table not already present
// (compared with ASCII letters folded to lower case), category Matricola, no dotted values.
std::span<const Regola> regole();
// The compiled label pattern of each rule, in the same order.
std::span<const pattern::Pattern> compilate();

// The label pattern of a fragment; one that does not compile stops the program.
pattern::Pattern compila_regola(std::string_view frammento);

// True when the group holds an ASCII digit, or every character of it is upper case or numeric.
bool e_pezzo_di_codice(std::string_view gruppo);

// The value accepted for the run of token characters [inizio, fine) of the window, extended to
// the neighbouring code groups; nullopt when the run is refused.
std::optional<pattern::Intervallo> valuta(std::string_view finestra, std::size_t inizio, std::size_t fine,
                                          bool valori_puntati);

// For each rule, in order, the matches of its label pattern in `testo` as a search of the whole
// text finds them (none for a label the words of the text rule out).
std::expected<std::vector<std::vector<pattern::Match>>, pattern::PatternError> etichette_nel_testo(
    std::string_view testo);

// Profile links, then masked numbers, then labelled identifiers rule by rule, each in text order;
// ids "idpers_<n>", High, never validated, no proposed placeholder. A value overlapping one
// already found is not reported again.
RisultatoRegola find_identificativi_persona(std::string_view testo);
// The same findings, compact.
RisultatoCompatto find_identificativi_persona_compatte(std::string_view testo);

}  // namespace mirvessa::detection::rules::identificativi_persona
