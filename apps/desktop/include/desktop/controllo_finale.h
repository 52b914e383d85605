// The final check of a protected text before it leaves the program (copy, export, AI send): the
// leak scanner, then the name recogniser on the protected text, the user's vocabulary terms still
// in clear and the special-category topics, with the re-reading policy in force deciding whether
// a confirmed review is required. `scan_leak` admits a text that passed to the approved list or to
// the review list of AiState; `conferma_revisione_argomenti` admits a waiting text and records the
// confirmation in the audit log.
//
// JSON (compact, keys in declaration order; a stored format, the user interface keeps it):
//   LeakScanSummary     {"blocked","risk","residual_count","findings_count","findings",
//                        "argomenti_particolari","revisione_obbligatoria","motivo_revisione"}
//   LeakFindingSummary  {"category","value","start","end","severity"}
//
// Runs on the main thread (the recogniser call blocks it until the answer or the time-out); holds
// one lock at a time (recogniser state, store, one list). Diagnostics never quote the text or a
// found value.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/applicazione.h"
#include "desktop/esportazione.h"
#include "desktop/riconoscitore.h"
#include "shared_types/json.h"

namespace mirvessa::desktop {

// Why a confirmed re-reading is required: "argomenti", "politica", "rischio_medio".
enum class MotivoRevisione : std::uint8_t { Argomenti, Politica, RischioMedio };
std::string_view nome_motivo(MotivoRevisione motivo);

struct LeakFindingSummary {
  std::string category;  // a category variant name, a scanner kind or "ControlloIncompleto"
  std::string value;
  std::uint64_t start = 0;  // byte offsets into the protected text; both 0 for no place
  std::uint64_t end = 0;
  std::string severity;  // "Medio" or "Alto"

  bool operator==(const LeakFindingSummary&) const = default;
};

struct LeakScanSummary {
  bool blocked = false;  // exactly when risk is "Alto"
  std::string risk;      // "Basso", "Medio", "Alto"
  std::uint64_t residual_count = 0;
  std::uint64_t findings_count = 0;
  std::vector<LeakFindingSummary> findings;
  std::vector<std::string> argomenti_particolari;
  bool revisione_obbligatoria = false;  // exactly when motivo_revisione is set
  std::optional<MotivoRevisione> motivo_revisione;
};

json::Ordinato to_json(const LeakScanSummary& sommario);

// The provider a check asks for names; the program's is build_ner_provider.
using CostruttoreNer = std::function<ProviderNer(Applicazione&)>;

// The whole check; changes no list. Never fails: a pass that cannot run blocks the text.
LeakScanSummary scan_leak_interno(Applicazione& applicazione, std::string_view testo, StorageState& storage);
LeakScanSummary scan_leak_interno(Applicazione& applicazione, std::string_view testo, StorageState& storage,
                                  const CostruttoreNer& costruttore);

// The check, then a text not blocked enters the review list when a re-reading is required, else
// the approved list (a blank text enters none).
LeakScanSummary scan_leak(Applicazione& applicazione, std::string_view testo);
LeakScanSummary scan_leak(Applicazione& applicazione, std::string_view testo,
                          const CostruttoreNer& costruttore);

// The topics of the text. A text waiting in the review list also enters the approved list, and
// the confirmation goes to the audit log (or a line to standard error when no log is open).
std::vector<std::string> conferma_revisione_argomenti(Applicazione& applicazione, std::string_view testo);

// The export gate's final check: the check above.
class ControlloFinaleDelProgramma final : public ControlloFinale {
 public:
  EsitoControlloFinale scan_leak_interno(Applicazione& applicazione, std::string_view testo,
                                         StorageState& storage) override;
};

// True only when the re-reading policy stored in the document store is "quando_serve": not for
// "sempre", none stored, an unreadable setting or an unavailable store. Takes the store's lock.
bool in_vigore(StorageState& storage);

}  // namespace mirvessa::desktop
