// The final check of a protected text before it leaves the program (copy, export, AI send): the
// leak scanner, then the name recogniser on the protected text, the user's vocabulary terms still
// in clear and the special-category topics, with the re-reading policy in force deciding whether
// a confirmed review is required. `scan_leak` admits a text that passed to the approved list or to
// the review list of AiState; `conferma_revisione_argomenti` admits a waiting text and records the
// confirmation in the audit log.
//
// The verdict is the leak scanner's LeakScanSummary (leak_scanner/verdetto.h). Its JSON
// (compact, keys in this order; a stored format, the user interface keeps it):
//   LeakScanSummary     {"blocked","risk","residual_count","findings_count","findings",
//                        "argomenti_particolari","revisione_obbligatoria","motivo_revisione"}
//   LeakFindingSummary  {"category","value","start","end","severity"}, one per finding: the kind,
//                        the value, the span and the severity's name
// with the severities by name ("Basso", "Medio", "Alto") and the reason by name or null.
//
// Runs on the main thread (the recogniser call blocks it until the answer or the time-out); holds
// one lock at a time (recogniser state, store, one list). Diagnostics never quote the text or a
// found value.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/applicazione.h"
#include "desktop/esportazione.h"
#include "desktop/riconoscitore.h"
#include "leak_scanner/verdetto.h"
#include "shared_types/json.h"

namespace mirvessa::desktop {

using leak_scanner::LeakScanSummary;
using leak_scanner::MotivoRevisione;

json::Ordinato to_json(const LeakScanSummary& sommario);
// The compact JSON of a verdict: the bytes json::scrivi(to_json(sommario)) gives, written straight
// without the tree (a text dense in data has a finding every few dozen bytes).
std::string scrivi_json(const LeakScanSummary& sommario);

// The provider a check asks for names; the program's is build_ner_provider.
using CostruttoreNer = std::function<ProviderNer(Applicazione&)>;

// The whole check, bound to the application whose recogniser, vocabulary and re-reading policy it
// reads; changes no list. Never fails: a pass that cannot run blocks the text. The application
// outlives the check.
class ControlloFinaleDelProgramma final : public ControlloFinale {
 public:
  explicit ControlloFinaleDelProgramma(Applicazione& applicazione);
  ControlloFinaleDelProgramma(Applicazione& applicazione, CostruttoreNer costruttore);

  LeakScanSummary scan_leak_interno(std::string_view testo) override;

 private:
  Applicazione& applicazione_;
  CostruttoreNer costruttore_;
};

// The check, then a text not blocked enters the review list when a re-reading is required, else
// the approved list (a blank text enters none).
LeakScanSummary scan_leak(Applicazione& applicazione, std::string_view testo);
LeakScanSummary scan_leak(Applicazione& applicazione, std::string_view testo,
                          const CostruttoreNer& costruttore);

// The topics of the text. A text waiting in the review list also enters the approved list, and
// the confirmation goes to the audit log (or a line to standard error when no log is open).
std::vector<std::string> conferma_revisione_argomenti(Applicazione& applicazione, std::string_view testo);

// True only when the re-reading policy stored in the document store is "quando_serve": not for
// "sempre", none stored, an unreadable setting or an unavailable store. Takes the store's lock.
bool in_vigore(StorageState& storage);

}  // namespace mirvessa::desktop
