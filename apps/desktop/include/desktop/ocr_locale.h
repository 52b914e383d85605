// Where the OCR model lives, and the one engine of the process built from it on first use.
//
// `motore` is safe from any thread: the first call locates the model and loads it while the
// others wait; every call then returns the same outcome for the rest of the run.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/applicazione.h"
#include "ocr/motore.h"

namespace mirvessa::desktop::ocr_locale {

// The engine, or the reason (a text for the load command) why there is none.
using EsitoMotore = std::expected<ocr::Motore, std::string>;

inline constexpr std::string_view VARIABILE = "MIRVESSA_MODELLI_OCR";
inline constexpr std::string_view NON_INSTALLATO =
    "il riconoscimento del testo nelle scansioni non è installato";

// The first rule that yields a directory: `variabile` (the environment's value, when set, valid
// UTF-8 and not blank; used as it is, unchecked), then "ocr" in the resource directory holding
// the model as a regular file, then the development directory made canonical holding it.
std::optional<std::filesystem::path> cartella_modelli(const char* variabile,
                                                      const std::optional<std::filesystem::path>& risorse,
                                                      const std::filesystem::path& sviluppo);

// The engine from that directory; NON_INSTALLATO without one, else the engine's error message.
EsitoMotore costruisci(const std::optional<std::filesystem::path>& cartella);

// The process-wide cell: located and built on the first call, from the environment, the
// application's resource directory and Debian's model directory.
const EsitoMotore& motore(const Applicazione& applicazione);

}  // namespace mirvessa::desktop::ocr_locale
