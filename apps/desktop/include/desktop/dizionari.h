// The dictionaries one detection run scans: a set built afresh from copies of the active
// loaded dictionaries, kept in ascending order of id, each id at most once.
//
// Plain data; not shared between threads.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/stati.h"
#include "shared_types/entity.h"

namespace mirvessa::desktop {

class DictionaryError {
 public:
  enum class Tipo : std::uint8_t { CaricatoDueVolte };

  static DictionaryError caricato_due_volte(std::string id) {
    return {Tipo::CaricatoDueVolte, std::move(id)};
  }

  Tipo tipo() const { return tipo_; }
  // "il dizionario '<id>' è stato caricato due volte".
  std::string testo() const;

  bool operator==(const DictionaryError&) const = default;

 private:
  DictionaryError(Tipo tipo, std::string id) : tipo_(tipo), id_(std::move(id)) {}
  Tipo tipo_;
  std::string id_;
};

class DictionarySet {
 public:
  // Takes the dictionary over; one whose id is already in the set is refused and dropped.
  std::expected<void, DictionaryError> aggiungi(Dictionary dizionario);
  // The ids in set order (ascending bytes); they point into the set.
  std::vector<std::string_view> ids() const;
  // The dictionaries' terms in the text: exact, case-sensitive occurrences, leftmost first, an
  // occurrence overlapping an earlier one skipped; sorted by start, source Dictionary.
  std::vector<DetectedEntity> scan(std::string_view testo) const;

 private:
  std::vector<Dictionary> dizionari_;
};

}  // namespace mirvessa::desktop
