// Family and care relationships ("moglie", "figlio", "tutore"): the word that says how a person
// relates to another, when a relationship label announces it ("Grado di parentela: figlio") or
// when it stands near an expression of emergency contact, dependence or benefit.
//
// Pure; safe from any thread (the pattern is compiled once, on first use).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "detection/rules/compatte.h"
#include "detection/rules/regola.h"

namespace mirvessa::detection::rules::relazione {

// The relationship words, lower case, compared with a whole lower-cased word.
std::span<const std::string_view> parole_di_ruolo();
// The expressions that make a nearby relationship word personal data, searched as substrings.
std::span<const std::string_view> espressioni_di_contesto();

// False when lower-casing a word that holds `c` surely gives a character outside ASCII, so the
// word is no relationship word; true for ASCII and for the few characters that may lower-case to
// ASCII letters.
bool minuscola_forse_ascii(char32_t c);

// The context of the word [inizio, fine): 90 characters before to 20 after (clipped), every white
// space character as one space (runs kept), lower-cased. Requires valid UTF-8.
std::string intorno(std::string_view testo, std::size_t inizio, std::size_t fine);

// The words of the text (runs of letters) that are relationship words, in text order, wherever
// they stand.
std::vector<pattern::Intervallo> parole_di_ruolo_in(std::string_view testo);

// Announced words in text order, then words found through their context in text order: category
// Ruolo, ids "relazione_<i>" by position in the result, Medium, never validated, no proposed
// placeholder.
RisultatoRegola find_relazione(std::string_view testo);
// The same findings, compact.
RisultatoCompatto find_relazione_compatte(std::string_view testo);

}  // namespace mirvessa::detection::rules::relazione
