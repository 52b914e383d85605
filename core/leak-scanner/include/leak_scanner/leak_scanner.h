// The mechanical half of the final check: what in a protected text still looks like personal
// data or a secret. The rule engine runs on a copy with the well-formed placeholders blanked;
// the scanner's own passes add IPv4 addresses, vendor-shaped and keyword-introduced tokens,
// long digit runs, bracketed texts that are not placeholders and words in a script the name
// recogniser cannot read.
//
// Called by the final check of the desktop program before a protected text may leave. Every
// text must be valid UTF-8. Pure; safe from any thread (the patterns are compiled once and
// shared read-only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "detection/rules/regola.h"
#include "shared_types/entity.h"

namespace mirvessa::leak_scanner {

// A placeholder as pseudonymisation writes it: "[" LABEL "_" number "]" (any decimal digit).
inline constexpr std::string_view SEGNAPOSTO_BEN_FORMATO = R"(\[[A-Z][A-Z0-9_]*_\d+\])";

// The scanner's own kinds (the rule engine's findings use the variant name of their category).
inline constexpr std::string_view KIND_TOKEN = "ApiKeyOToken";
inline constexpr std::string_view KIND_IP = "IndirizzoIP";
inline constexpr std::string_view KIND_CIFRE = "SequenzaNumericaSospetta";
inline constexpr std::string_view KIND_SEGNAPOSTO = "PlaceholderAlterato";
// Words in a script other than Latin (Arabic, Cyrillic, Greek, Hebrew, Han, Devanagari...) still in
// the text: the name recogniser reads Latin letters only, so a name written in them went unseen.
inline constexpr std::string_view KIND_ALTRA_SCRITTURA = "ScritturaNonLatina";
// A pass that could not run to its end (a search over its computation limit): the check failed.
inline constexpr std::string_view KIND_INCOMPLETO = "ControlloIncompleto";

// How much a finding weighs; a result weighs as much as its heaviest finding. The names are
// the risk levels the final check reports: "Basso", "Medio", "Alto".
enum class Severita : std::uint8_t {
  Nessuna = 0,  // a result without findings; never a finding's
  Avviso = 1,   // reported, the text may still leave
  Blocco = 2,   // the text must not leave
};

std::string_view nome_severita(Severita severita);

struct ResidualFinding {
  std::string kind;
  std::string value;
  std::pair<std::size_t, std::size_t> span;  // byte offsets, end exclusive; (0, 0) for no place
  Severita severity = Severita::Avviso;      // Avviso or Blocco

  bool operator==(const ResidualFinding&) const = default;
};

// The result of a scan, which the final check extends with passes of its own. A finding enters
// only through `aggiungi` and is raised only through `blocca`, so `blocking()` holds exactly when
// `max_severity()` is Blocco.
class LeakScanResult {
 public:
  // The engine's findings, values read from the text, then those the caller's passes add. No rule
  // ties them to the findings.
  std::vector<DetectedEntity> entities;

  // Appends a finding, after those already recorded.
  void aggiungi(ResidualFinding finding);
  // Raises the finding at `indice` (below findings().size()) to Blocco, and the result with it.
  void blocca(std::size_t indice);

  const std::vector<ResidualFinding>& findings() const { return findings_; }  // in the order recorded
  Severita max_severity() const { return max_severity_; }                     // Nessuna without findings
  bool blocking() const { return max_severity_ == Severita::Blocco; }

 private:
  std::vector<ResidualFinding> findings_;
  Severita max_severity_ = Severita::Nessuna;
};

// The rule engine the scan runs on the masked copy; production passes detection::scan_deterministic.
using MotoreRegole = std::function<detection::rules::RisultatoRegola(std::string_view)>;

// Never fails. A search that hits its computation limit (engine or scanner) is reported as one
// blocking "ControlloIncompleto" finding with the error's text and span (0, 0), so an unfinished
// scan never passes as clean.
LeakScanResult scan_before_export(std::string_view testo, const MotoreRegole& motore);
// With the rule engine of the detection module.
LeakScanResult scan_before_export(std::string_view testo);

// The distinct altered or broken placeholders of a text ("[persona_1]", "[]", "[PERSONA_1" cut
// at the end, a "[" never closed...), in order of first occurrence. Anonymised labels such as
// "[PERSONA]" and placeholders are not reported.
std::vector<std::string> find_malformed_placeholders(std::string_view testo);

}  // namespace mirvessa::leak_scanner
