// Where the external name recogniser is, and the provider a command uses.
//
// The runtime comes from MIRVESSA_NER_PYTHON with MIRVESSA_NER_SCRIPT (both set), or from the
// resource directory: ner/mirvessa-ner (an executable), or ner/mirvessa-ner.tar.gz (with an
// optional ner/mirvessa-ner.tar.gz.sha256) unpacked once per archive content into
// <application data>/ner-<first 16 hex digits of its SHA-256>/mirvessa-ner/mirvessa-ner.
// MIRVESSA_DEV_NER_MODEL=it_core_news_sm chooses the development model.
//
// Safe from any thread. Reads the environment; writes only below the application data
// directory (or a fresh private temporary directory when there is none).
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "desktop/applicazione.h"
#include "detection/ner_provider.h"
#include "detection/sessione_ner.h"

namespace mirvessa::desktop {

enum class OrigineNer : std::uint8_t {
  RisorseApplicazione,  // an executable in the resources, or unpacked from their archive
  Ambiente,             // MIRVESSA_NER_PYTHON and MIRVESSA_NER_SCRIPT
};
// "RisorseApplicazione", "Ambiente".
std::string_view nome_variante(OrigineNer origine);

struct NerTrovato {
  std::string interprete;
  std::string script;  // empty when the interpreter is the recogniser itself
  OrigineNer origine;
};
struct NerAssente {};
struct NerInutilizzabile {
  std::string dettaglio;  // the path that was expected to work
};
using RisoluzioneNer = std::variant<NerTrovato, NerAssente, NerInutilizzabile>;

// Unpacks the archive at first use; an extraction failure is reported on standard error.
RisoluzioneNer resolve_ner(const Applicazione& applicazione);

// The path of the unpacked executable, or the complete reason why not. `cartella_dati` absent:
// a fresh private directory under the system's temporary directory, never reused.
std::expected<std::filesystem::path, std::string> estrai_riconoscitore(
    const std::filesystem::path& archivio, const std::optional<std::filesystem::path>& cartella_dati);

struct ModelloNer {
  std::string_view id;
  std::string_view licenza;
  bool distribuibile;
};
inline constexpr ModelloNer MODELLI_NER[] = {
    {"it_core_news_sm", "CC BY-NC-SA 3.0", false},
    {"xx_ent_wiki_sm", "MIT", true},
};
// The first row when MIRVESSA_DEV_NER_MODEL is exactly its id; the second otherwise.
const ModelloNer& scegli_modello();

struct LimitiNer {
  std::chrono::nanoseconds richiesta = detection::LIMITE_RICHIESTA_NER;
  std::chrono::nanoseconds avvio = detection::LIMITE_AVVIO_NER;
};

struct ProviderNer {
  std::unique_ptr<detection::NerProvider> provider;
  std::optional<std::string> avviso;  // why names were not searched, for the user
};

// The provider for one command: the recogniser with the session kept in the handle's StatoNer,
// or, when there is no usable runtime, a NullNerProvider with a warning.
ProviderNer build_ner_provider(Applicazione& applicazione, const LimitiNer& limiti = {});

}  // namespace mirvessa::desktop
