// Italian VAT numbers (partita IVA, eleven digits with a check digit), also as OCR reads them:
// a few upper-case letters that look like digits are read as those digits before the check.
//
// Pure; safe from any thread (the pattern is compiled once, on first use).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "detection/rules/compatte.h"
#include "detection/rules/regola.h"

namespace mirvessa::detection::rules::partita_iva {

// Every run of eleven digits or confusion letters between word boundaries, in text order:
// ids "pi_<n>", placeholders "[PARTITA_IVA_<n+1>]", confidence High; validated when the check
// digit is right as written or after the OCR repair. Unvalidated runs are reported too. Eleven
// ASCII digits glued to an "IT" that starts a word ("IT00743110157") are a candidate as well, on
// the digits alone.
RisultatoRegola find_partita_iva(std::string_view testo);
// The same findings, compact.
RisultatoCompatto find_partita_iva_compatte(std::string_view testo);

// Where the two patterns may match, each list in order: whole words of eleven digits or confusion
// letters, and of "IT" then eleven more.
struct PostiDelleSerie {
  std::vector<std::size_t> semplici;
  std::vector<std::size_t> con_prefisso;
};
PostiDelleSerie posti_delle_serie(std::string_view testo);

// The pattern sources of the plain run and of the "IT" form.
std::string sorgente_pi();
std::string sorgente_pi_con_prefisso();

// The check-digit test; false unless exactly 11 ASCII digits.
bool validate_pi_checksum(std::string_view candidato);

// The check repeated after reading B D G I L O Q S T Z as digits; false when nothing was read.
bool piva_valida_anche_se_letta_male(std::string_view candidato);

}  // namespace mirvessa::detection::rules::partita_iva
