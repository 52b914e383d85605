// The findings of a recogniser held compact inside the engine: a span, the category, the flags
// and the recogniser's counter. The value (the text over the span), the id and the proposed
// placeholder are built only where a `DetectedEntity` leaves the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/entity.h"
#include "shared_types/pattern.h"

namespace mirvessa::detection::rules {

// One finding on testo[inizio, fine): id "<prefisso>_<numero>", proposed placeholder
// "[<label>_<numero + 1>]" when `con_segnaposto`, source DeterministicRule, review Pending.
// `prefisso` is a place in the table of the list that holds the finding, which gives the prefix
// and the label (the category's own when the table leaves it empty) and what the number adds to
// `numero`. 24 bytes.
struct Compatta {
  std::size_t inizio = 0;
  std::size_t fine = 0;
  std::uint32_t numero = 0;
  std::uint16_t prefisso = 0;
  EntityCategory categoria = EntityCategory::Nome;
  ConfidenceLevel confidenza : 2 = ConfidenceLevel::Low;
  bool validata : 1 = false;
  bool con_segnaposto : 1 = true;
};

// The table place of a record that stands for a finding held whole.
constexpr std::uint16_t INTERA = 0xFFFF;

// How the ids and placeholders of the findings of one entry of a table are written.
struct Scrittura {
  std::string prefisso;
  std::string etichetta;  // empty: the category's label
  std::size_t base = 0;   // added to the record's number: a counter past 32 bits

  bool operator==(const Scrittura&) const = default;
};

// The id "<prefisso>_<numero>" and the placeholder "[<etichetta>_<numero + 1>]" as `nuova_regola`
// writes them.
std::string id_di(std::string_view prefisso, std::size_t numero);
std::string segnaposto_di(std::string_view etichetta, std::size_t numero);

// A recogniser's findings in the order it found them, with the table of their id prefixes. The
// prefixes are the recogniser's own words, a handful per recogniser.
class Compatte {
 public:
  // The finding `nuova_regola(testo, inizio, fine, prefisso, numero, ...)` would build; with
  // `etichetta` its placeholder takes that label instead of the category's.
  void aggiungi(std::size_t inizio, std::size_t fine, std::string_view prefisso, std::size_t numero,
                EntityCategory categoria, ConfidenceLevel confidenza, bool validata,
                std::string_view etichetta = {});
  // The same finding with no proposed placeholder.
  void aggiungi_senza_segnaposto(std::size_t inizio, std::size_t fine, std::string_view prefisso,
                                 std::size_t numero, EntityCategory categoria, ConfidenceLevel confidenza,
                                 bool validata);

  std::size_t size() const { return elenco_.size(); }
  bool empty() const { return elenco_.empty(); }
  std::vector<Compatta>& elenco() { return elenco_; }
  const std::vector<Compatta>& elenco() const { return elenco_; }
  std::span<const Scrittura> scritture() const { return scritture_; }

  // The finding `c` of this list as a whole finding over `testo`.
  DetectedEntity intera(std::string_view testo, const Compatta& c) const;
  // All of them, in order; the compact list is freed.
  std::vector<DetectedEntity> intere(std::string_view testo) &&;

 private:
  std::vector<Compatta> elenco_;
  std::vector<Scrittura> scritture_;
  std::uint16_t ultimo_ = 0;
};

using RisultatoCompatto = std::expected<Compatte, pattern::PatternError>;

// A whole finding of the shape above rebuilt from its compact record and its table entry.
DetectedEntity intera_da(std::string_view testo, const Compatta& c, const Scrittura& scrittura);

}  // namespace mirvessa::detection::rules
