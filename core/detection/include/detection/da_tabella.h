// Personal data in delimited tables (CSV exports, pasted lists): the column that holds a surname
// or a city is found from its header and every plausible cell under it becomes a finding.
//
// `scan_da_tabella` is the detection entry for every text; the rest is the table toolkit that the
// structure detectors share (cell splitter, header finder, header classifier, cell filters).
// Requires valid UTF-8; offsets are bytes into the given text, end exclusive. Pure; safe from any
// thread (the tables are constants).
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "detection/rules/regola.h"
#include "shared_types/entity.h"

namespace mirvessa::detection::da_tabella {

// One cell of a delimited row. `testo` is the value as the table means it (unquoted: trimmed;
// quoted: between the quotes, doubled quotes made single; empty when the field's bytes do not
// fall on character boundaries). [inizio, fine) is the whole unquoted field, or the inside of a
// quoted one.
struct Cella {
  std::string testo;
  std::size_t inizio = 0;
  std::size_t fine = 0;
  bool operator==(const Cella&) const = default;
};

using Riga = std::vector<Cella>;

struct Intervallo {
  std::size_t inizio = 0;
  std::size_t fine = 0;
  bool operator==(const Intervallo&) const = default;
};

// The rule findings with the labelled codici fiscali, completed by the cells of the classified
// columns when the text is a delimited table; sorted by start. A pattern limit hit in the rule
// engine is passed on.
rules::RisultatoRegola scan_da_tabella(std::string_view testo);

// ';', ',', TAB or '|' when the text reads as a table with that separator.
std::optional<char> separatore_probabile(std::string_view testo);

// The rows of the text; every line (an empty one included) is a row of at least one cell, and a
// final line end adds no empty row.
std::vector<Riga> celle(std::string_view testo, char separatore);

// Where a field read by `celle` that opened with a quote ends, its quotes read from `pos` on (after
// the opening one): right after the closing quote (two quotes in a row stand for one inside the
// field), or at the end of the text.
std::size_t dopo_le_virgolette(std::string_view testo, std::size_t pos);

struct DatiEIntestazione {
  std::vector<DetectedEntity> trovate;   // "tab-{row}-{column}", row order then column order
  std::vector<Intervallo> intestazioni;  // classified header cells, column order
};

// While one is alive on a thread, the rule scan that tells whether a header candidate's cell holds
// a datum runs once per distinct cell text, and the answer is reused: the cells of a text's tables
// and of its repeated blocks come again and again. The outermost one on the thread keeps the
// answers; they go with it. Nested ones (the scan of a cell looks for tables in it too) share them.
class RisposteDelleCelle {
 public:
  RisposteDelleCelle();
  ~RisposteDelleCelle();
  RisposteDelleCelle(const RisposteDelleCelle&) = delete;
  RisposteDelleCelle& operator=(const RisposteDelleCelle&) = delete;
};

// The findings of the classified columns and the header spans; both empty without a header.
// `minimo` is the least number of classified header cells (0 counts as 1).
std::expected<DatiEIntestazione, pattern::PatternError> dati_e_intestazione_con(std::string_view testo,
                                                                                char separatore,
                                                                                std::size_t minimo);

// The category a header (strict) or a key (lenient) announces.
std::optional<EntityCategory> classifica(std::string_view testo, bool stretto);

// ASCII letters and digits (lower case, Latin vowels unaccented), words separated by one space;
// every other character, and a lower-to-upper case change, separates words.
std::string normalizza(std::string_view testo);

// True when a cell carries no datum ("-", "N/A", "null", placeholders...).
bool da_saltare(std::string_view testo);

// True when the text is only placeholders such as "[PERSONA_1], [PERSONA_2]".
bool e_solo_segnaposto(std::string_view testo);

// The minimal shape of a column's cell (enough digits for a phone, an "@" for an e-mail...).
bool plausibile_in_colonna(EntityCategory categoria, std::string_view testo);

}  // namespace mirvessa::detection::da_tabella
