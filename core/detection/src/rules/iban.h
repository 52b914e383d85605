// IBANs: Italian ones in a separator-tolerant form (with an OCR repair of the bank code), then
// foreign ones of the 64 countries of the IBAN registry that have a fixed length here.
//
// Pure; safe from any thread (the patterns are compiled once, on first use).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "detection/rules/compatte.h"
#include "detection/rules/regola.h"

namespace mirvessa::detection::rules::iban {

// First the Italian IBANs in text order (validated or not), then the foreign ones in text order
// (only those that pass the mod-97 check): ids "iban_<n>" over both, placeholders
// "[IBAN_<n+1>]", confidence High.
RisultatoRegola find_iban(std::string_view testo);
// The same findings, compact.
RisultatoCompatto find_iban_compatte(std::string_view testo);

// The mod-97 check of an Italian IBAN after dropping spaces and "-": false unless 27 bytes
// starting with "IT" and made of ASCII digits and upper-case letters.
bool validate_iban_checksum(std::string_view candidato);

// Total IBAN length of a foreign country code; nullopt for "IT" and for unknown codes.
std::optional<std::size_t> lunghezza_iban_estero(std::string_view paese);

// The pattern source of the Italian IBAN, assembled from its template.
std::string sorgente_iban_regex();
// The pattern source of the foreign IBANs.
std::string sorgente_iban_estero();

// The places, in order, where a match of the Italian pattern may begin: "IT" in either case at the
// start of a word, then at most three separators and an ASCII digit.
std::vector<std::size_t> posti_italiani(std::string_view testo);
// The same for the foreign pattern: two ASCII capitals at the start of a word, then what may be
// two digits.
std::vector<std::size_t> posti_esteri(std::string_view testo);

}  // namespace mirvessa::detection::rules::iban
