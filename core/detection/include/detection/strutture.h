// The meeting point of the rule findings with the findings that structure detection makes from
// a value's place in the text (table columns, keys, markup).
//
// Pure; safe from any thread.
#pragma once

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "detection/chiave_valore.h"
#include "detection/rules/regola.h"
#include "shared_types/entity.h"

namespace mirvessa::detection::strutture {

// The structured data of a text: one finding per value under or beside a label that announces a
// category (HTML tables, delimited blocks and vertical forms, key-value data, surname-and-name
// lists), sorted by start, and the spans of the labels (header cells, form labels, the separators
// inside a block, keys). A later detector loses where it overlaps an earlier one.
struct Strutture {
  std::vector<DetectedEntity> trovate;
  std::vector<Intervallo> etichette;
};

// A text without structures gives two empty lists. The detectors scan table headers with the rule
// engine and search markup with lazy patterns, so a pattern limit hit is passed on.
std::expected<Strutture, pattern::PatternError> strutture_del_testo(std::string_view testo);

// The inner text of an HTML cell whose content spans `contenuto`: tags around it stripped; nothing
// when the cell is empty, holds a tag in the middle, or only a character reference ("&nbsp;").
std::optional<Intervallo> testo_della_cella(std::string_view testo, Intervallo contenuto);

// The finding cut at the labels that overlap it: itself when validated or untouched, else its
// pieces outside the labels trimmed of non-alphanumeric characters, id "{id}-{new start}".
std::vector<DetectedEntity> ritaglia_sulle_etichette(std::string_view testo, const DetectedEntity& trovata,
                                                     const std::vector<Intervallo>& etichette);

// Merges further findings into the rule findings (both taken over). With no further findings the
// rule findings come back exactly as given; otherwise the merge, sorted by start. A further
// finding replaces the rule findings it overlaps only when it beats every one of them; rule
// findings that a winner replaced but did not contain come back as their pieces outside it.
std::vector<DetectedEntity> integra(std::string_view testo, std::vector<DetectedEntity> regole,
                                    std::vector<DetectedEntity> ulteriori);

// Finds the structured data of the text, cuts the rule findings (taken over) at its labels and
// merges the structure findings in with `integra`. A pattern limit hit of the detectors is passed on.
rules::RisultatoRegola aggiungi_strutture(std::string_view testo, std::vector<DetectedEntity> regole);
// The same with the structured data already found.
rules::RisultatoRegola aggiungi_strutture(std::string_view testo, std::vector<DetectedEntity> regole,
                                          Strutture strutture);

}  // namespace mirvessa::detection::strutture
