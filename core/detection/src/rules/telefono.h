// Phone numbers: Italian numbers with or without +39, foreign numbers in international form,
// numbers dictated digit by digit and North-American numbers with the area code in brackets.
// Most candidates need a plausible shape or a phone word before them, since invoice, order and
// account numbers look the same.
//
// Pure; safe from any thread (the patterns are compiled once, on first use).
#pragma once

#include <span>
#include <string_view>

#include "detection/rules/regola.h"

namespace mirvessa::detection::rules::telefono {

// Labels that make a digit run something other than a phone number, in comparison form.
std::span<const std::string_view> etichette_non_telefono();
// Abbreviations that announce a phone number, in comparison form.
std::span<const std::string_view> abbreviazioni_telefono();

// The findings of the four passes, each pass in text order: ids "tel_<n>" over all of them,
// placeholders "[TELEFONO_<n+1>]", category Telefono, High, never validated.
RisultatoRegola find_telefono_italiano(std::string_view testo);

}  // namespace mirvessa::detection::rules::telefono
