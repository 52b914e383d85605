// The findings of one run of the recognisers, held compact while the steps add theirs, and
// resolved at the end into the run's `TrovateCompatte`.
//
// Internal to the engine (rules/mod.cpp runs the steps). Not thread-safe: one per run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "detection/detection.h"
#include "detection/rules/compatte.h"
#include "shared_types/entity.h"
#include "shared_types/pattern.h"

namespace mirvessa::detection::rules {

// A compact record marked `INTERA` stands for a finding of another shape, kept whole beside the
// compact ones: its `numero` is the whole finding's place (a finding held whole takes over a
// hundred bytes, so the places fit the record's 32 bits).
inline std::uint32_t posto_intero(std::size_t posto) {
  return static_cast<std::uint32_t>(posto);
}

// The findings of one run, step by step: each step appends a list of its own, and the lists are
// merged once, at the end, in the order of the steps. The ids and placeholders of all lists are
// written through one table.
class Raccolta {
 public:
  explicit Raccolta(std::string_view testo) : testo_(testo) {}

  // A step's compact findings, taken over as they are; only their table places are rewritten.
  void aggiungi(Compatte&& nuove);
  // The step's findings, made compact; the strings of the finding are freed as it is read.
  void aggiungi(std::vector<DetectedEntity>&& nuove);

  // The spans of every finding so far, in list order.
  std::vector<pattern::Intervallo> tratti() const;

  // Drops the findings marked in `tolte` (one flag per finding, in list order).
  void togli(const std::vector<bool>& tolte);

  std::size_t numero() const;

  // Every finding in list order, resolved as `risolvi_sovrapposizioni` does; the run's lists are
  // freed.
  TrovateCompatte risolte() &&;

 private:
  std::uint16_t posto_di(const Scrittura& s);
  Compatta compatta(DetectedEntity&& e);
  // The id's table place and number, when the finding is of the common shape; nullopt otherwise.
  std::optional<std::pair<std::uint16_t, std::size_t>> id_compatto(const DetectedEntity& e);

  std::string_view testo_;
  std::vector<std::vector<Compatta>> liste_;
  std::vector<DetectedEntity> intere_;
  std::vector<Scrittura> scritture_;
  std::size_t ultimo_ = 0;
};

}  // namespace mirvessa::detection::rules
