// Phone numbers: Italian numbers with or without +39, foreign numbers in international form,
// numbers dictated digit by digit and North-American numbers with the area code in brackets.
// Most candidates need a plausible shape or a phone word before them, since invoice, order and
// account numbers look the same.
//
// Pure; safe from any thread (the patterns are compiled once, on first use; so is the reading of
// a character in the comparison form, kept in a table of atomics).
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "detection/rules/compatte.h"
#include "detection/rules/regola.h"

namespace mirvessa::detection::rules::telefono {

// Labels that make a digit run something other than a phone number, in comparison form.
std::span<const std::string_view> etichette_non_telefono();
// Abbreviations that announce a phone number, in comparison form.
std::span<const std::string_view> abbreviazioni_telefono();

// The findings of the four passes, each pass in text order: ids "tel_<n>" over all of them,
// placeholders "[TELEFONO_<n+1>]", category Telefono, High, never validated.
RisultatoRegola find_telefono_italiano(std::string_view testo);
// The same findings, compact.
RisultatoCompatto find_telefono_compatte(std::string_view testo);

// Whether the context makes the digit run `candidato`, starting at `inizio`, a phone number: what
// `contesto::sembra_un_telefono` tells, mostly without building the comparison form of the window.
bool sembra_un_telefono(std::string_view testo, std::size_t inizio, std::string_view candidato);

// The sources of the patterns of foreign numbers, of numbers dictated digit by digit and of
// North-American numbers.
std::string sorgente_estera();
std::string sorgente_cifra_per_cifra();
std::string sorgente_nordamericana();
// The places, each list in order, where a match of each of those patterns may begin: every place
// where one begins is there, and few others.
struct PostiDeiNumeri {
  std::vector<std::size_t> esteri;
  std::vector<std::size_t> dettati;
  std::vector<std::size_t> nordamericani;
};
PostiDeiNumeri posti_dei_numeri(std::string_view testo);

// The source of the pattern of Italian numbers.
std::string sorgente_italiana();
// The spans of its matches over `testo` as `prefiltro::tutte_filtrate` finds them, tried only where
// one may begin.
std::expected<std::vector<pattern::Intervallo>, pattern::PatternError> numeri_italiani(
    std::string_view testo);

}  // namespace mirvessa::detection::rules::telefono
