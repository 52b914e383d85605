// Numbers of identity documents: Italian identity cards, passports, driving licences, health cards
// and residence permits, announced by a document label that also gives the category; plus numbers
// whose shape is enough or nearly so: British National Insurance and American Social Security
// numbers, British driving licences, passport numbers after a passport label, and the
// machine-readable lines of travel documents.
//
// Pure; safe from any thread (the patterns are compiled once, on first use).
#pragma once

#include <span>
#include <string_view>

#include "detection/rules/compatte.h"
#include "detection/rules/regola.h"

namespace mirvessa::detection::rules::documento_identita {

struct EtichettaDocumento {
  std::string_view etichetta;  // comparison form, searched as a plain substring
  EntityCategory categoria;
};

// The document labels in the order they are tried: the first one found decides.
std::span<const EtichettaDocumento> etichette_documento();

// Labelled numbers in text order, then the shaped numbers rule by rule, each in text order; ids
// "doc_id_<n>" over all of them, High, never validated, no proposed placeholder.
RisultatoRegola find_documento_identita(std::string_view testo);
// The same findings, compact.
RisultatoCompatto find_documento_identita_compatte(std::string_view testo);

}  // namespace mirvessa::detection::rules::documento_identita
