// Name propagation: the further occurrences of the person names already found (the surname
// alone, surname before first name, all in capitals, "nome.cognome" in an address or a user
// name). The detection command calls `propaga_nomi` last, with every finding so far.
//
// Names that are also common words (rosa, conte, roma) are propagated only where the context
// shows a name: a title before it, the head of a chat or list line, a table cell, a greeting.
// Propagation only adds: a new finding overlaps no input finding and no other new one. The forms
// of all the names are looked for in one pass over the text, so the cost grows with the text and
// the number of occurrences, not with names times text.
//
// Requires valid UTF-8; offsets are bytes into the given text, end exclusive. Pure; safe from
// any thread (the only shared object, the line-head pattern, is compiled once).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/entity.h"

namespace mirvessa::detection::propagazione {

// How the words of a form are joined in the text.
enum class Separatore : std::uint8_t {
  Spazio,        // "[ \t]+"
  Punto,         // "\."
  TrattinoBasso  // "_"
};
// "Spazio", "Punto", "TrattinoBasso" (part of a form's deduplication key).
std::string_view nome_separatore(Separatore separatore);

// One piece of a name: zero or more particles, then the main word (the last one).
struct Pezzo {
  std::vector<std::string> parole;
  bool operator==(const Pezzo&) const = default;
};

// One searchable form of a name.
struct Forma {
  std::vector<std::string> parole;
  bool ambigua = false;            // accepted only with a name context
  bool pezzo_singolo = false;      // one piece of the name alone
  bool minuscolo_ammesso = false;  // an all-lowercase occurrence passes without the case check
  Separatore separatore = Separatore::Spazio;
  DetectionSource sorgente = DetectionSource::DeterministicRule;
  EntityCategory categoria = EntityCategory::NomeCompleto;
  bool operator==(const Forma&) const = default;
};

// The new findings only (ids "propagato_<n>" in the order they were found), sorted by start.
// Only input findings of category Nome, Cognome and NomeCompleto are propagated; every input
// finding blocks its span. Never fails.
std::vector<DetectedEntity> propaga_nomi(std::string_view testo, std::span<const DetectedEntity> entita);
// The same new findings, in the same order, each handed to `accogli` as it is made, for a caller
// that holds them its own way; the input findings are the pieces of `pezzi` one after another.
// The pieces are read no more once the first finding is handed over (`accogli` may add to the
// list they show), and until then only the spans of the new findings are held.
void propaga_nomi(std::string_view testo, std::span<const std::span<const DetectedEntity>> pezzi,
                  const std::function<void(DetectedEntity&&)>& accogli);

// True when a piece with these words may be searched for; `nome_in_maiuscolo` says whether the
// whole name is written in capitals.
bool pezzo_propagabile(std::span<const std::string> parole, bool nome_in_maiuscolo);

// True when a piece with these words may be a common word ("Rosa", "La Rosa"; not "De Rosa").
bool ambiguo_per_elenco(std::span<const std::string> parole);

// The pieces of a name in order, titles and trailing particles dropped, non-propagable ones
// discarded.
std::vector<Pezzo> pezzi_del_nome(std::string_view nome);

// The forms of every person name among the findings, deduplicated across names (the first name
// that yields a form decides its flags), in search order: longest first, then order of making.
std::vector<Forma> forme_dei_nomi(std::span<const DetectedEntity> entita);

}  // namespace mirvessa::detection::propagazione
