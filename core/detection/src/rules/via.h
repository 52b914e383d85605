// Street addresses: Italian streets after a street-type word ("Via Roma 12", "piazza dei Mille
// 5/b"), towns written after a CAP ("20100 Milano (MI)") and British street addresses ("14 Mill
// Lane, Oxford OX1 2AB").
//
// Pure; safe from any thread (the patterns are compiled once, on first use).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "detection/rules/regola.h"

namespace mirvessa::detection::rules::via {

// Word tables of the street walk, in comparison form.
std::span<const std::string_view> parole_di_arresto();       // end an address (also a town)
std::span<const std::string_view> parole_di_collegamento();  // may stand inside a street name
std::span<const std::string_view> segni_di_numero();         // "n", "nr", ... before a house number
std::span<const std::string_view> estensioni();              // "scala", "interno", ...

// Streets in the order of their street-type words (ids "indirizzo_<n>", category Indirizzo), then
// towns after a CAP ("comune_<n>", Citta), then British addresses ("via_<n>", Indirizzo); one
// counter runs over the three passes. High, never validated, no proposed placeholder. Street
// findings may overlap each other; towns and British addresses overlap nothing before them.
RisultatoRegola find_indirizzo(std::string_view testo);

// The pattern source of a street-type word and the one blank after it.
std::string sorgente_strada();
// The places, in order, where a match of that pattern may begin: a street-type word followed by a
// blank, as (?i) reads them, after no ASCII word character.
std::vector<std::size_t> posti_dei_tipi(std::string_view testo);

// The pattern source of a CAP and the town after it.
std::string sorgente_comune_dopo_cap();
// The places, in order, where a match of that pattern may begin: a decimal digit (an ASCII one, or
// any numeric character) after no ASCII word character that begins five ASCII digits and a blank,
// or where a character beyond ASCII makes the shape unsure.
std::vector<std::size_t> posti_dei_cap(std::string_view testo);

}  // namespace mirvessa::detection::rules::via
