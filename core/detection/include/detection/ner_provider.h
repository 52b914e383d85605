// The seam between detection and the name recogniser: `NerProvider`, created per command and
// then never changed, with the real recogniser behind `SpacySidecarProvider` and
// `NullNerProvider` standing in when none is usable.
//
// Safe from any thread: a provider's only shared part is its session, which serialises its own
// use. Texts must be valid UTF-8.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "detection/detection_error.h"
#include "detection/sessione_ner.h"
#include "shared_types/entity.h"

namespace mirvessa::detection {

class NerProvider {
 public:
  virtual ~NerProvider() = default;

  virtual std::string model_id() const = 0;
  virtual std::string license() const = 0;
  virtual bool is_distributable() const = 0;
  // Whether a recognition can be attempted; `detect` does not ask it.
  virtual bool is_available() const = 0;
  // Findings with byte offsets into `testo`.
  virtual RisultatoNer detect(std::string_view testo) const = 0;
};

class SpacySidecarProvider final : public NerProvider {
 public:
  // Without a session every recognition runs one-shot with the interpreter, script and model.
  SpacySidecarProvider(std::string interprete, std::string script, std::string modello, std::string licenza,
                       bool distribuibile, std::shared_ptr<SessioneNer> sessione,
                       std::chrono::nanoseconds limite = LIMITE_RICHIESTA_NER);

  std::string model_id() const override { return modello_; }
  std::string license() const override { return licenza_; }
  bool is_distributable() const override { return distribuibile_; }
  // True when the interpreter path exists; the script is not examined.
  bool is_available() const override;
  // Two passes: the text, then (when it has all-capitals words) its title-cased copy, whose
  // findings are read back against the text and merged: a second-pass finding replaces the
  // overlapping ones not longer than itself and goes to the end; it is dropped at the first
  // longer one. An error of either pass is the result.
  RisultatoNer detect(std::string_view testo) const override;

  const std::shared_ptr<SessioneNer>& sessione() const { return sessione_; }

 private:
  RisultatoNer riconosci(std::string_view testo) const;

  std::string interprete_;
  std::string script_;
  std::string modello_;
  std::string licenza_;
  bool distribuibile_;
  std::chrono::nanoseconds limite_;
  std::shared_ptr<SessioneNer> sessione_;
};

// The merge of `detect`'s second pass into the first pass's findings `risultato`. Each finding of
// `seconda` in turn, when its span lies on character boundaries of `testo` (and a person's reads
// as a name there), takes its value from `testo` and the id "ner_maiuscolo_<its index>"; it is
// dropped when a finding kept so far overlaps it and is strictly longer, else every kept finding
// that overlaps it goes and it is appended. The kept findings stay in their order. Spans that only
// touch do not overlap. O(n log n) whatever the order and overlaps of either list.
void unisci_seconda_passata(std::string_view testo, std::vector<DetectedEntity>& risultato,
                            std::vector<DetectedEntity> seconda);

class NullNerProvider final : public NerProvider {
 public:
  std::string model_id() const override { return "none"; }
  std::string license() const override { return "n/a"; }
  bool is_distributable() const override { return true; }
  bool is_available() const override { return false; }
  RisultatoNer detect(std::string_view) const override { return std::vector<DetectedEntity>{}; }
};

}  // namespace mirvessa::detection
