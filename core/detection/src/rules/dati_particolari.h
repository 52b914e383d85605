// Health data and a few other particular data in free text: the value after a health or personal
// label, phrases that begin with a health word, care by a specialist or a mental-health service,
// clinical forms, the month of pregnancy, drugs with a dose and amounts owed. The findings are
// phrases: confidence Medium, never validated, no placeholder.
//
// Pure; safe from any thread (tables and patterns are built once, on first use).
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "detection/rules/regola.h"
#include "shared_types/entity.h"
#include "shared_types/pattern.h"

namespace mirvessa::detection::rules::dati_particolari {

// A label that announces a datum, with the separator and the white space after it.
struct Etichettato {
  pattern::Pattern espressione;
  EntityCategory categoria;
};

// The fixed labels, then the health and amount labels of the trigger table that are no health word.
const std::vector<Etichettato>& etichettati();

// The health words, lower case, in search order (a word may occur twice).
std::span<const std::string_view> parole_salute();

// Diseases by their suffixes, test results, clinical scores, disability and leave references.
const std::vector<pattern::Pattern>& forme_cliniche();

// The findings in the order they were added (not sorted): ids "particolare_<n>". A health word
// that names a part of a record ("Diagnosi", "Terapia", "Certificato medico") standing alone in a
// heading line or a table cell gives no phrase, and as the key of a key-value line only its value
// does; a label gives none where what follows it is the next column's name, or the next row after
// the last column of a header.
RisultatoRegola find_dati_particolari(std::string_view testo);

// The places, in order, where a match of the drug-with-dose pattern may begin: every place where
// one begins is there, and few others.
std::vector<std::size_t> posti_di_farmaco(std::string_view testo);

// The phrase of at most eight words that starts at `pos`, inside its zone; nullopt when it would
// end two bytes or less after `pos`.
std::optional<pattern::Intervallo> frase_dopo(std::string_view testo, std::size_t pos);

// The findings as they are added, in that order, with an index by start so that a span meets only
// the findings near it (a text dense with health phrases has tens of thousands).
class Raccolta {
 public:
  // Adds [span) with `categoria`: widens the first overlapping finding of the same category,
  // otherwise cuts the span at the other findings, trims white space, "," and ":" and appends it
  // when it keeps at least three letters or digits.
  void aggiungi(pattern::Intervallo span, std::string_view testo, EntityCategory categoria);

  const std::vector<DetectedEntity>& trovate() const { return lista_; }
  std::vector<DetectedEntity> prendi() && { return std::move(lista_); }

 private:
  // The findings that overlap [inizio, fine), by their place in the list.
  std::vector<std::size_t> sovrapposte(std::size_t inizio, std::size_t fine) const;

  std::vector<DetectedEntity> lista_;
  std::set<std::pair<std::size_t, std::size_t>> per_inizio_;  // (start, place in the list)
  std::size_t piu_lunga_ = 0;                                 // the longest finding's length
};

}  // namespace mirvessa::detection::rules::dati_particolari
