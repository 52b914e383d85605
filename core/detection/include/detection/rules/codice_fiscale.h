// Italian codice fiscale of a natural person: finding it in free text and validating it,
// tolerating lower case, separators, omocodia and a few OCR letter/digit confusions.
//
// Pure; safe from any thread (the patterns are compiled once, on first use).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "detection/rules/compatte.h"
#include "detection/rules/regola.h"

namespace mirvessa::detection::rules::codice_fiscale {

// Every codice fiscale of the text, in text order: ids "cf_<n>", placeholders
// "[CODICE_FISCALE_<n+1>]", confidence High; validated unless the check letter is wrong.
RisultatoRegola find_codice_fiscale(std::string_view testo);
// The same findings, compact.
RisultatoCompatto find_codice_fiscale_compatte(std::string_view testo);

// How a compacted, upper-cased candidate is valid:
//   0 as written (omocodia letters at digit positions allowed), 1 after reading omocodia letters
//   back as digits, 2 after repairing OCR confusions, 3 invalid (also any length but 16).
std::uint8_t come_validato(std::string_view candidato);

// The check-character test; false unless exactly 16 bytes of digits and upper-case letters.
bool validate_cf_checksum(std::string_view candidato);

// Omocodia letter -> digit (L->0 ... V->9); nullopt for every other character.
std::optional<char> cifra_da_omocodia(char32_t carattere);
// OCR confusion letter -> digit (B->8, D->0, G->6, I->1, L->1, O->0, Q->0, S->5, T->7, Z->2).
std::optional<char> cifra_da_confusione(char32_t carattere);

// The candidate with every omocodia letter at a digit position turned into its digit.
std::string in_cifre_da_omocodia(std::string_view candidato);

}  // namespace mirvessa::detection::rules::codice_fiscale
