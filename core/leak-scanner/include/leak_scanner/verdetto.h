// The final check's verdict on one protected text: the scan's result once every pass has run,
// the special-category topics of the text and the reason, if any, why the user must re-read and
// confirm it before it leaves. The desktop program builds it once per check and hands it on as
// it is: to the command's answer, to the export gate.
//
// Every derived answer (blocked, risk, counts, whether a re-reading is required) is read from the
// result it was built from, so none can disagree with another. A plain value; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "leak_scanner/leak_scanner.h"

namespace mirvessa::leak_scanner {

// Why a confirmed re-reading is required.
enum class MotivoRevisione : std::uint8_t {
  Argomenti,     // the text speaks of special-category topics
  Politica,      // the re-reading policy in force asks it of every text
  RischioMedio,  // the policy asks it only when needed, and the risk is Medio
};

// "argomenti", "politica", "rischio_medio".
std::string_view nome_motivo(MotivoRevisione motivo);

class LeakScanSummary {
 public:
  // The reason is the first that applies: a blocked text none; topics Argomenti; a policy other
  // than "quando_serve" Politica; risk Medio RischioMedio; otherwise none. `argomenti_particolari`
  // are kept whatever the reason, a blocked text's included.
  LeakScanSummary(LeakScanResult risultato, std::vector<std::string> argomenti_particolari,
                  bool quando_serve);

  bool blocked() const { return risultato_.blocking(); }  // exactly when risk() is Blocco
  // The highest severity among the findings: Nessuna, Avviso or Blocco ("Basso", "Medio", "Alto").
  Severita risk() const { return risultato_.max_severity(); }
  // The scanner's entities plus those the check's own passes recorded. Only their number is kept:
  // a text dense in data holds hundreds of thousands, which no reader of the summary needs.
  std::uint64_t residual_count() const { return residual_count_; }
  std::uint64_t findings_count() const { return risultato_.findings().size(); }
  const std::vector<ResidualFinding>& findings() const { return risultato_.findings(); }
  const std::vector<std::string>& argomenti_particolari() const { return argomenti_particolari_; }
  bool revisione_obbligatoria() const { return motivo_revisione_.has_value(); }
  std::optional<MotivoRevisione> motivo_revisione() const { return motivo_revisione_; }

 private:
  LeakScanResult risultato_;  // without its entities
  std::uint64_t residual_count_ = 0;
  std::vector<std::string> argomenti_particolari_;
  std::optional<MotivoRevisione> motivo_revisione_;
};

}  // namespace mirvessa::leak_scanner
