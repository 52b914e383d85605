// The export gate: a text leaves the program as a file only after the final check has cleared
// it (and, when the check asks for one, after a confirmed review), unless it is an answer that
// the restore command put back in this run.
//
// The gate reaches the final check and the file writers through the two interfaces below, so
// that each can be bound by the component that owns it and the gate tested with stand-ins.
// `export_document` runs on the main thread; it keeps no state of its own, changes none of the
// approval lists and writes no audit record.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/applicazione.h"
#include "desktop/dispatcher.h"

namespace mirvessa::desktop {

// The fields of the final check's summary that the gate judges.
struct EsitoControlloFinale {
  bool blocked = false;
  std::string risk;  // "Basso", "Medio" or "Alto"
  std::uint64_t residual_count = 0;
  std::vector<std::string> argomenti_particolari;  // special-category topics, in their order
  bool revisione_obbligatoria = false;
};

// The final check of a protected text.
class ControlloFinale {
 public:
  virtual ~ControlloFinale() = default;
  // Never fails: a check that could not be completed comes back blocked.
  virtual EsitoControlloFinale scan_leak_interno(Applicazione& applicazione, std::string_view testo,
                                                 StorageState& storage) = 0;
};

// The file writers. Each error is the complete Italian message of the writer's ExportError.
class ScrittoriEsportazione {
 public:
  virtual ~ScrittoriEsportazione() = default;
  // The blocks of `testo` (blocchi_da_testo) under `titolo`, with no brand image, written by
  // `esporta` as PDF when `pdf` is true, else as DOCX.
  virtual std::expected<void, std::string> esporta(std::string_view titolo, std::string_view testo, bool pdf,
                                                   const std::filesystem::path& percorso) = 0;
  // The text as a plain-text file.
  virtual std::expected<void, std::string> esporta_testo(std::string_view testo,
                                                         const std::filesystem::path& percorso) = 0;
};

// The program's writers: the export component, with no brand image.
class ScrittoriDelProgramma final : public ScrittoriEsportazione {
 public:
  std::expected<void, std::string> esporta(std::string_view titolo, std::string_view testo, bool pdf,
                                           const std::filesystem::path& percorso) override;
  std::expected<void, std::string> esporta_testo(std::string_view testo,
                                                 const std::filesystem::path& percorso) override;
};

// The three export formats, compared exactly.
inline constexpr std::string_view FORMATO_PDF = "pdf";
inline constexpr std::string_view FORMATO_DOCX = "docx";
inline constexpr std::string_view FORMATO_TESTO = "testo";

// The command: null once written, or the refusal / writer error text. A destination among the
// program's own data (destinazioni.h) is refused first, "Esportazione non riuscita: " and the
// cause. A refused text writes nothing; the format is judged only after the text has been cleared.
Esito export_document(Applicazione& applicazione, ControlloFinale& controllo,
                      ScrittoriEsportazione& scrittori, std::string_view testo, std::string_view titolo,
                      std::string_view formato, const std::filesystem::path& percorso);

}  // namespace mirvessa::desktop
