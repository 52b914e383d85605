// The rule engine: every deterministic recogniser run in one fixed order on a text and on its
// folded copy (look-alike and invisible characters folded), their findings mapped back, resolved,
// stitched across line breaks and merged with the structure findings.
//
// Called by the structure detectors (whole texts and single table cells) and by the leak scan.
// Every function requires valid UTF-8: the entry points of the program validate first. Pure; safe
// from any thread (the compiled patterns are shared read-only after their one-time compilation).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "detection/mappa_posizioni.h"
#include "detection/rules/compatte.h"
#include "detection/rules/regola.h"
#include "shared_types/entity.h"

namespace mirvessa::detection {

// The folded copy of a text. `inizio(i)` and `fine(i)` give, for byte i of `testo`, the start and
// the end (exclusive) of the input character that produced it; at `testo.size()` both give the
// input's length.
struct TestoNormalizzato {
  std::string testo;
  MappaPosizioni mappa;
  bool cambiato = false;

  std::size_t inizio(std::size_t i) const { return mappa.inizio(testo, i); }
  std::size_t fine(std::size_t i) const { return mappa.fine(testo, i); }
};

TestoNormalizzato normalizza_per_controllo(std::string_view testo);

// Findings held compact (see rules/compatte.h), each whole finding built only when it is read; a
// finding of another shape is held whole. Reads the text it was found in, which must outlive it.
class TrovateCompatte {
 public:
  TrovateCompatte() = default;
  // Every finding held whole.
  explicit TrovateCompatte(std::vector<DetectedEntity> intere);
  // `elenco` in order; a record whose table place is `rules::INTERA` stands for intere[numero].
  TrovateCompatte(std::string_view testo, std::vector<rules::Compatta> elenco,
                  std::vector<DetectedEntity> intere, std::vector<rules::Scrittura> scritture);

  std::size_t size() const { return elenco_.size(); }
  bool empty() const { return elenco_.empty(); }
  std::size_t inizio(std::size_t i) const { return elenco_[i].inizio; }
  std::size_t fine(std::size_t i) const { return elenco_[i].fine; }
  bool validata(std::size_t i) const { return elenco_[i].validata; }
  // The records in order: span, category and flags hold for the findings held whole too.
  std::span<const rules::Compatta> elenco() const { return elenco_; }
  // The i-th finding, whole.
  DetectedEntity operator[](std::size_t i) const;
  // All of them, whole, in order; the compact records are freed.
  std::vector<DetectedEntity> intere() &&;
  // These findings and `altre` after them, resolved as `risolvi_sovrapposizioni` resolves the
  // list of both in that order.
  TrovateCompatte unite_a(std::vector<DetectedEntity> altre) &&;

 private:
  std::string_view testo_;
  std::vector<rules::Compatta> elenco_;
  std::vector<DetectedEntity> intere_;
  std::vector<rules::Scrittura> scritture_;
};

// Findings of the rule engine and of structure detection, not overlapping, sorted by start.
// The error is a pattern search that hit its computation limit; the scan is then incomplete and
// must be treated as failed.
rules::RisultatoRegola scan_deterministic(std::string_view testo);
// The same findings, held compact: for a caller that reads them one at a time.
std::expected<TrovateCompatte, pattern::PatternError> scan_deterministic_compatte(std::string_view testo);

// The rule findings of the text and of its folded copy, merged and resolved.
rules::RisultatoRegola scan_deterministic_regole(std::string_view testo);

// The findings of all recognisers on exactly this text, resolved.
rules::RisultatoRegola scan_deterministic_su_testo(std::string_view testo);

// The non-overlapping subset chosen by ranking (validated, longer, earlier, category name),
// sorted by start. Takes ownership of the findings.
std::vector<DetectedEntity> risolvi_sovrapposizioni(std::vector<DetectedEntity> entita);

}  // namespace mirvessa::detection
