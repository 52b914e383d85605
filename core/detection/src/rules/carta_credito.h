// Payment card numbers (13 to 19 digits): freely grouped numbers announced by a card word, the
// classic grouped layouts, and bare digit runs; network prefix and Luhn checks.
//
// Pure; safe from any thread (the patterns are compiled once, on first use).
#pragma once

#include <span>
#include <string_view>

#include "detection/rules/compatte.h"
#include "detection/rules/regola.h"

namespace mirvessa::detection::rules::carta_credito {

// The words that announce a freely grouped card number, in comparison form.
std::span<const std::string_view> parole_carta();

// First the free-group findings, then the grouped ones, then the digit runs, each in text order:
// ids "cc_<n>" over all three, placeholders "[CARTA_CREDITO_<n+1>]", confidence High. The same
// number may come from two passes; the engine's overlap resolution keeps one.
RisultatoRegola find_carta_credito(std::string_view testo);
// The same findings, compact.
RisultatoCompatto find_carta_credito_compatte(std::string_view testo);

// Whether the leading digits belong to a known card network.
bool prefisso_di_circuito(std::string_view cifre);

// The Luhn check over the ASCII digits of `testo` (other characters ignored); false without digits.
bool validate_luhn(std::string_view testo);

}  // namespace mirvessa::detection::rules::carta_credito
