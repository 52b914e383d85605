// Special categories of personal data (ethnic origin, beliefs, political opinions, union
// membership, sex life, genetic and biometric data, criminal records): labelled fields and the
// cue lexicon, merged and cut at the identifiers found before them; plus the helpers that cut
// phrase findings at those identifiers and that find where a phrase zone ends.
//
// Pure; safe from any thread (tables and patterns are built once, on first use).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "detection/rules/regola.h"
#include "shared_types/entity.h"
#include "shared_types/pattern.h"

namespace mirvessa::detection::rules::categorie_art9 {

// One cue of the lexicon: case-insensitive, with its guards. `non_dopo_un` is anchored at the
// end of the text before the match, `non_prima_di` at the start of the text after it.
struct Voce {
  std::optional<pattern::Pattern> non_dopo_un;
  std::optional<pattern::Pattern> non_prima_di;
  pattern::Pattern espressione;
  EntityCategory categoria;
  bool estesa;  // the finding grows to the phrase that follows it
};

// The cue lexicon, in scan order.
const std::vector<Voce>& lessico();

// A labelled field: the label with its optional note and the ':' or '=' after it; the value
// starts where the match ends.
struct Etichettata {
  pattern::Pattern espressione;
  EntityCategory categoria;
};

const std::vector<Etichettata>& etichettate();

// Words that end a phrase from its second word on, joining words a phrase passes over, and words
// that end a value when they follow a comma; lower case.
std::span<const std::string_view> parole_di_fine_frase();
std::span<const std::string_view> congiunzioni();
std::span<const std::string_view> parole_dopo_la_virgola();

// The special-category findings of the text, already cut at `trovate` (the findings of the
// recognisers that ran before): ids "art9_<n>" (pieces "art9_<n>_<gap>"), Medium, not
// validated, no placeholder. The caller appends them.
RisultatoRegola find_categorie_art9(std::string_view testo, const std::vector<DetectedEntity>& trovate);
// The same, with the findings before given by their spans.
RisultatoRegola find_categorie_art9_fuori_da(std::string_view testo,
                                             std::span<const pattern::Intervallo> trovate);

// The phrase of at most eight words that starts at `pos`, inside its zone; nullopt when it would
// end two bytes or less after `pos`. Returns byte offsets into `testo`.
std::optional<pattern::Intervallo> frase_dopo(std::string_view testo, std::size_t pos);

// The word walk both phrase rules share: the words of the zone at `pos` (runs of letters, digits
// and apostrophes), joining words passed over, a stop word from the second word on ending the
// walk before it, at most eight words; nullopt when the phrase would end two bytes or less after
// `pos`. Words are compared in lower case.
struct ParoleDellaFrase {
  std::span<const std::string_view> di_fine;
  std::span<const std::string_view> di_unione;
  bool apostrofo_tipografico;  // U+2019 counts as an apostrophe too
};
std::optional<pattern::Intervallo> frase_con_parole(std::string_view testo, std::size_t pos,
                                                    const ParoleDellaFrase& parole);

// Where the value [inizio, fine) ends when a comma cuts it: before a comma followed by a word
// that starts another datum, or by more than two words; `fine` otherwise.
std::size_t taglia_alla_virgola(std::string_view testo, std::size_t inizio, std::size_t fine);

// How many letters or digits the piece holds; a phrase piece needs three to be kept.
std::size_t conta_alfanumerici(std::string_view pezzo);

// Each entity of `da_tagliare`, unchanged when no entity of `ostacoli` overlaps it, otherwise the
// pieces of it outside the obstacles that keep more than two letters or digits once trimmed of
// other characters: id "<id>_<gap number>", confidence Medium, not validated, no placeholder.
// Takes ownership of `da_tagliare`.
std::vector<DetectedEntity> ritaglia_attorno(std::vector<DetectedEntity> da_tagliare,
                                             const std::vector<DetectedEntity>& ostacoli,
                                             std::string_view testo);
// The same, with the obstacles given by their spans.
std::vector<DetectedEntity> ritaglia_attorno(std::vector<DetectedEntity> da_tagliare,
                                             std::span<const pattern::Intervallo> ostacoli,
                                             std::string_view testo);

// The spans of the findings, in their order.
std::vector<pattern::Intervallo> tratti_di(const std::vector<DetectedEntity>& trovate);

// The pattern `sorgente` with each run of "any character but a line feed, a full stop or a
// semicolon" (and the like with a comma) reading on across a line feed that wraps a sentence, as a
// phrase's zone does: a letter, digit or comma before it (past one blank or carriage return), a
// small letter after it (past a few blanks).
std::string oltre_gli_a_capo(std::string_view sorgente);

// End of the zone starting at `pos`: before the first LF, ";", or "." followed by white space or
// the end of the text (unless the "." closes an abbreviation of one to three letters); the end of
// the text otherwise. A LF that wraps a sentence does not end it: a letter, digit or comma ends its
// line, and the next line goes on, after at most a few blanks, with a plain word in small letters
// (not a key such as "password:", an address or an option).
std::size_t fine_zona(std::string_view testo, std::size_t pos);

}  // namespace mirvessa::detection::rules::categorie_art9
