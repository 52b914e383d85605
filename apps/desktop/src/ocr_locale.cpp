/*
 * Finds the folder of the OCR model and builds from it the one engine the process shares. The
 * first call of motore picks the folder, trying the environment variable, then the application's
 * resources, then the development folder, and keeps the outcome, engine or error text, for later
 * calls.
 */
#include "desktop/ocr_locale.h"

#include <cstdlib>
#include <system_error>

#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::desktop::ocr_locale {

namespace {

bool contiene_modello(const std::filesystem::path& cartella) {
  std::error_code errore;
  return std::filesystem::is_regular_file(cartella / ocr::FILE_MODELLO, errore);
}

}  // namespace

std::optional<std::filesystem::path> cartella_modelli(const char* variabile,
                                                      const std::optional<std::filesystem::path>& risorse,
                                                      const std::filesystem::path& sviluppo) {
  // A value that is not blank and is valid UTF-8 wins without a check for the model, so a wrong
  // path shows up as an engine error instead of falling through to the other folders.
  if (variabile != nullptr) {
    const std::string_view valore = variabile;
    if (utf8::valido(valore) && !unicode::senza_spazi_ai_bordi(valore).empty())
      return std::filesystem::path(valore);
  }
  if (risorse) {
    const auto cartella = *risorse / "ocr";
    if (contiene_modello(cartella)) return cartella;
  }
  std::error_code errore;
  // Fails when the folder does not exist, which here just means no model was found.
  const auto canonica = std::filesystem::canonical(sviluppo, errore);
  if (!errore && contiene_modello(canonica)) return canonica;
  return std::nullopt;
}

EsitoMotore costruisci(const std::optional<std::filesystem::path>& cartella) {
  if (!cartella) return std::unexpected(std::string(NON_INSTALLATO));
  auto motore = ocr::Motore::nuovo(*cartella);
  if (!motore) return std::unexpected(motore.error().testo());
  return std::move(*motore);
}

// A failure is kept as well: a model installed later is seen after a restart.
const EsitoMotore& motore(const Applicazione& applicazione) {
  // Initialised once, the other first callers waiting for it; never rebuilt.
  static const EsitoMotore MOTORE =
      costruisci(cartella_modelli(std::getenv(std::string(VARIABILE).c_str()),
                                  applicazione.cartella_risorse(), MIRVESSA_TESSDATA_SVILUPPO));
  return MOTORE;
}

}  // namespace mirvessa::desktop::ocr_locale
