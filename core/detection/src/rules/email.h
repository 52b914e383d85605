// E-mail addresses: ordinary ones (also written in an obfuscated way) and certified ones (PEC,
// recognised by "pec" in the domain). Each address goes to exactly one of the two recognisers.
//
// Pure; safe from any thread (the patterns are compiled once, on first use).
#pragma once

#include <string>
#include <string_view>

#include "detection/rules/compatte.h"
#include "detection/rules/regola.h"

namespace mirvessa::detection::rules::email {

// Plain addresses first (validated, High), then obfuscated ones that overlap none of them
// (not validated, Medium), each in text order: ids "email_<n>", placeholders "[EMAIL_<n+1>]".
// PEC addresses and message identifiers in mail headers are left out.
RisultatoRegola find_email(std::string_view testo);
// The same findings, compact.
RisultatoCompatto find_email_compatte(std::string_view testo);

// The PEC addresses in text order: ids "pec_<n>", placeholders "[PEC_<n+1>]", validated, High.
RisultatoRegola find_pec(std::string_view testo);
// The same findings, compact.
RisultatoCompatto find_pec_compatte(std::string_view testo);

// True when the domain (after the first "@", up to the next one) holds "pec" in any case.
bool is_pec(std::string_view indirizzo);

// The source of the obfuscated-address pattern, assembled from its pieces.
std::string sorgente_email_offuscata();

}  // namespace mirvessa::detection::rules::email
