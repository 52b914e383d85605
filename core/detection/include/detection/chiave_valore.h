// Personal data as the value of a named key: an SQL column, a JSON member, an XML element, a line
// such as "Cognome: Neri". The key says what the value is (lenient header classification), the
// value check says whether it has the shape; one finding per accepted value, with its key's span.
//
// Requires valid UTF-8; offsets are bytes into the given text, end exclusive. Pure; safe from any
// thread (the patterns are compiled once). Markup is read only by these patterns: nothing is
// expanded and no DTD is processed.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "detection/da_tabella.h"
#include "shared_types/entity.h"
#include "shared_types/pattern.h"

namespace mirvessa::detection::strutture {

using da_tabella::Intervallo;

// One accepted key and value, in the order of acceptance.
struct Coppia {
  std::size_t chiave_inizio = 0;
  std::size_t chiave_fine = 0;
  std::size_t valore_inizio = 0;
  std::size_t valore_fine = 0;
  EntityCategory categoria = EntityCategory::Nome;
  bool dubbia = false;  // weak evidence on its own: emitted only near a pair of another category
};

// A column and its value in an INSERT or UPDATE statement (views into the scanned text).
struct CoppiaSql {
  std::string_view colonna;
  std::size_t inizio_colonna = 0;
  std::string_view valore;
  std::size_t inizio_valore = 0;
};

struct DatiChiaveValore {
  std::vector<DetectedEntity> trovate;  // "chiave-{start}-{end}"
  std::vector<Intervallo> chiavi;       // the key of each finding, same order
};

std::expected<DatiChiaveValore, pattern::PatternError> dati_chiave_valore(std::string_view testo);

// The extent of every INSERT statement: to its first ";", else to the first blank line, else to
// the end of the text.
std::expected<std::vector<Intervallo>, pattern::PatternError> istruzioni_sql(std::string_view testo);

// The INSERT statements of the text as the key-value detector finds them, for a caller that wants
// both their extents and the pairs: the two below read them instead of searching the text again.
std::expected<std::vector<pattern::Match>, pattern::PatternError> inserimenti_sql(std::string_view testo);
std::vector<Intervallo> istruzioni_sql(std::string_view testo,
                                       const std::vector<pattern::Match>& inserimenti);
std::expected<DatiChiaveValore, pattern::PatternError> dati_chiave_valore(
    std::string_view testo, const std::vector<pattern::Match>& inserimenti);

struct ValoreSql {
  Intervallo valore;  // quoted: inside the apostrophes, doubled ones kept as written
  std::size_t dopo;   // quoted: after the closing apostrophe; otherwise the stopping character
};
std::optional<ValoreSql> valore_sql(std::string_view testo, std::size_t posizione);

// The first position at or after `posizione` that is not White_Space, or the text's length.
std::size_t salta_spazi(std::string_view testo, std::size_t posizione);

// The pairs of every INSERT (column lists and tuples), then of every UPDATE (up to WHERE); NULL
// values are skipped.
std::expected<std::vector<CoppiaSql>, pattern::PatternError> coppie_sql(std::string_view testo);

}  // namespace mirvessa::detection::strutture
