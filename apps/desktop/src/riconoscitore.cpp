/*
 * Finds the name recogniser to run and builds the provider that the scan will call. `resolve_ner`
 * looks at the environment first and then at the application's resources, and answers with one of
 * three outcomes: found, present but unusable, or absent. `build_ner_provider` turns the first
 * into a sidecar provider with a session, and the other two into a null provider with a notice.
 * The caller thus gets a provider object in every case and learns from the notice that names were
 * not searched.
 */
#include "desktop/riconoscitore.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "shared_types/utf8.h"

namespace mirvessa::desktop {
namespace {

namespace fs = std::filesystem;

// Formatted through `fmt::runtime`, so the compiler does not check the placeholder: it must stay a
// single `{}`, filled with the outcome's detail.
constexpr std::string_view AVVISO_INUTILIZZABILE =
    "Il riconoscimento dei nomi risulta installato ma non è utilizzabile ({}). L'analisi è incompleta: i "
    "nomi di "
    "persona non sono stati cercati.";
constexpr std::string_view AVVISO_ASSENTE =
    "Il riconoscimento dei nomi non è presente in questa installazione. L'analisi è incompleta: i nomi di "
    "persona "
    "non sono stati cercati.";

// An environment variable that is set and valid UTF-8.
std::optional<std::string> variabile(const char* nome) {
  const char* valore = std::getenv(nome);
  if (valore == nullptr || !utf8::valido(valore)) return std::nullopt;
  return std::string(valore);
}

// `stat` follows links, so a dangling link counts as missing, while a folder or a file that cannot
// be executed counts as present.
bool ha_metadati(const std::string& percorso) {
  struct stat informazioni {};
  return ::stat(percorso.c_str(), &informazioni) == 0;
}

// Bytes that are not UTF-8 become U+FFFD, one per byte.
std::string testo_di(const fs::path& percorso) {
  std::string_view resto = percorso.native();
  std::string testo;
  // Each round drops at least one byte, so the loop ends. For the bytes `a FF FE b` it copies `a`,
  // writes two replacement characters in two rounds, and leaves `b` for the final append.
  while (std::optional<std::size_t> errato = utf8::primo_byte_non_valido(resto)) {
    testo.append(resto.substr(0, *errato));
    testo.append("\uFFFD");
    resto.remove_prefix(*errato + 1);
  }
  testo.append(resto);
  return testo;
}

}  // namespace

std::string_view nome_variante(OrigineNer origine) {
  return origine == OrigineNer::Ambiente ? "Ambiente" : "RisorseApplicazione";
}

RisoluzioneNer resolve_ner(const Applicazione& applicazione) {
  const std::optional<std::string> interprete = variabile("MIRVESSA_NER_PYTHON");
  const std::optional<std::string> script = variabile("MIRVESSA_NER_SCRIPT");
  // Both variables are needed: one alone is ignored and the search goes on in the resources. When
  // both are set but the interpreter is missing, the answer is unusable, with no fallback to the
  // bundled recogniser.
  if (interprete && script) {
    if (ha_metadati(*interprete)) return NerTrovato{*interprete, *script, OrigineNer::Ambiente};
    return NerInutilizzabile{*interprete};
  }

  if (!applicazione.cartella_risorse()) return NerAssente{};
  const fs::path cartella = *applicazione.cartella_risorse() / "ner";
  const fs::path archivio = cartella / "mirvessa-ner.tar.gz";
  // The archive wins over a loose executable, which is looked for only when the archive is
  // missing.
  if (!ha_metadati(archivio.native())) {
    const fs::path eseguibile = cartella / "mirvessa-ner";
    std::error_code errore;
    if (fs::is_regular_file(eseguibile, errore))
      return NerTrovato{testo_di(eseguibile), "", OrigineNer::RisorseApplicazione};
    // A folder without its executable is reported as unusable; only a missing folder means the
    // recogniser is absent.
    if (fs::exists(cartella, errore)) return NerInutilizzabile{testo_di(eseguibile)};
    return NerAssente{};
  }

  auto estratto = estrai_riconoscitore(archivio, applicazione.cartella_dati_applicazione());
  if (!estratto) {
    // The reason goes to standard error alone; the notice gets just the archive's path.
    std::fprintf(stderr, "riconoscitore non estraibile: %s\n", estratto.error().c_str());
    return NerInutilizzabile{testo_di(archivio)};
  }
  return NerTrovato{testo_di(*estratto), "", OrigineNer::RisorseApplicazione};
}

// The second entry is the default, taken also for an unknown id, so the order of `MODELLI_NER`
// matters.
const ModelloNer& scegli_modello() {
  const std::optional<std::string> scelto = variabile("MIRVESSA_DEV_NER_MODEL");
  if (scelto && *scelto == MODELLI_NER[0].id) return MODELLI_NER[0];
  return MODELLI_NER[1];
}

ProviderNer build_ner_provider(Applicazione& applicazione, const LimitiNer& limiti) {
  const RisoluzioneNer risoluzione = resolve_ner(applicazione);
  if (const auto* inutilizzabile = std::get_if<NerInutilizzabile>(&risoluzione)) {
    return {std::make_unique<detection::NullNerProvider>(),
            fmt::format(fmt::runtime(AVVISO_INUTILIZZABILE), inutilizzabile->dettaglio)};
  }
  if (std::holds_alternative<NerAssente>(risoluzione)) {
    return {std::make_unique<detection::NullNerProvider>(), std::string(AVVISO_ASSENTE)};
  }
  // The other two outcomes have returned above; a new alternative in the variant needs its own
  // branch before this line, or `std::get` throws.
  const NerTrovato& trovato = std::get<NerTrovato>(risoluzione);
  const ModelloNer& modello = scegli_modello();
  const ChiaveNer chiave{trovato.interprete, trovato.script, std::string(modello.id)};
  auto sessione = applicazione.stato_ner().sessione_per(chiave, limiti.richiesta, limiti.avvio);
  return {std::make_unique<detection::SpacySidecarProvider>(
              trovato.interprete, trovato.script, std::string(modello.id), std::string(modello.licenza),
              modello.distribuibile, std::move(sessione), limiti.richiesta),
          std::nullopt};
}

}  // namespace mirvessa::desktop
