// The analysis step of the workflow: `detect_entities` runs every detector on a text in a fixed
// order (rules and structures, the user's vocabulary, the active dictionaries, the name
// recogniser), keeps a finding of a later stage only when it overlaps none already kept,
// appends the propagated names and records what the scan was made with; `check_scan_freshness`
// tells whether that record still holds for a text and the current settings.
//
// Call from the main thread (the commands are synchronous); the states serialise themselves.
// Nothing is kept between calls.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/applicazione.h"
#include "desktop/dispatcher.h"
#include "desktop/riconoscitore.h"
#include "shared_types/copertura.h"
#include "shared_types/entity.h"
#include "shared_types/json.h"

namespace mirvessa::desktop {

inline constexpr std::string_view NER_NON_ATTIVO =
    "NER non attivo in questa build (solo regole deterministiche).";

// JSON: {"entities","ner_ran","ner_error","ner_model","ner_license","dictionaries_used","coverage"}.
struct DetectEntitiesResponse {
  std::vector<DetectedEntity> entities;  // in merge order
  bool ner_ran = false;
  std::optional<std::string> ner_error;  // why the recogniser did not contribute
  std::string ner_model;
  std::string ner_license;
  std::vector<std::string> dictionaries_used;
  copertura::CoperturaScansione coverage;
};

constexpr auto campi_json(json::Di<DetectEntitiesResponse>) {
  using R = DetectEntitiesResponse;
  return json::tabella<R>(
      "struct DetectEntitiesResponse", json::campo("entities", &R::entities),
      json::campo("ner_ran", &R::ner_ran), json::campo("ner_error", &R::ner_error),
      json::campo("ner_model", &R::ner_model), json::campo("ner_license", &R::ner_license),
      json::campo("dictionaries_used", &R::dictionaries_used), json::campo("coverage", &R::coverage));
}

// The detection command holds its findings in blocks of this many (each a mapping of its own) and
// lets each go once written into its answer, so that a text dense in findings does not hold them
// all beside an answer that is larger still.
inline constexpr std::size_t TROVATE_PER_BLOCCO = 4096;

// Appends each of `stadio`'s findings, in order, that overlaps none already in `lista` (the
// findings of `stadio` appended before it included). Spans that only touch do not overlap.
void unisci_stadio(std::vector<DetectedEntity>& lista, const std::vector<DetectedEntity>& stadio);

// Requires valid UTF-8. Every failing stage is absorbed (the response says how) except the rule
// engine hitting its search limit: a scan without its rules would pass for a clean one, so that
// is the error, with the engine's own text.
std::expected<DetectEntitiesResponse, std::string> detect_entities(Applicazione& applicazione,
                                                                   std::string_view testo,
                                                                   const LimitiNer& limiti = {});

// True when the text's fingerprint, the active vocabulary entries' number and the set of active
// dictionaries equal those recorded in `copertura`. An unreadable vocabulary counts 0 entries.
bool check_scan_freshness(Applicazione& applicazione, std::string_view testo,
                          const copertura::CoperturaScansione& copertura);

// The compact JSON of a response: the bytes of json::testo_json(risposta), with the findings
// written straight instead of through a tree (a scan can have a finding every few bytes).
std::string scrivi_json(DetectEntitiesResponse risposta);

// The command handlers ("text"; "text", "coverage"); detect_entities writes its answer itself.
Risposta detect_entities(Applicazione& applicazione, Argomenti argomenti);
Esito check_scan_freshness(Applicazione& applicazione, const Argomenti& argomenti);

}  // namespace mirvessa::desktop
