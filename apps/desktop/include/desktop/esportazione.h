// The export gate: a text leaves the program as a file only after the final check has cleared
// it (and, when the check asks for one, after a confirmed review), unless it is an answer that
// the restore command put back in this run.
//
// The gate reaches the final check and the file writers through the two interfaces below, so
// that each can be bound by the component that owns it and the gate tested with stand-ins; it
// judges the check's verdict as the check gives it.
// `export_document` runs on the main thread; it keeps no state of its own, changes none of the
// approval lists and writes no audit record.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/applicazione.h"
#include "desktop/dispatcher.h"
#include "export/documento.h"
#include "leak_scanner/verdetto.h"

namespace mirvessa::desktop {

// The final check of a protected text, bound to the application it checks for (the program's is
// ControlloFinaleDelProgramma, controllo_finale.h).
class ControlloFinale {
 public:
  virtual ~ControlloFinale() = default;
  // Never fails: a check that could not be completed comes back blocked.
  virtual leak_scanner::LeakScanSummary scan_leak_interno(std::string_view testo) = 0;
};

// The file writers. Each error is the complete Italian message of the writer's ExportError.
class ScrittoriEsportazione {
 public:
  virtual ~ScrittoriEsportazione() = default;
  // The blocks of `testo` (blocchi_da_testo) under `titolo`, with no brand image, written by
  // `esporta` in `formato`.
  virtual std::expected<void, std::string> esporta(std::string_view titolo, std::string_view testo,
                                                   export_::FormatoDocumento formato,
                                                   const std::filesystem::path& percorso) = 0;
  // The text as a plain-text file.
  virtual std::expected<void, std::string> esporta_testo(std::string_view testo,
                                                         const std::filesystem::path& percorso) = 0;
};

// The program's writers: the export component, with no brand image.
class ScrittoriDelProgramma final : public ScrittoriEsportazione {
 public:
  std::expected<void, std::string> esporta(std::string_view titolo, std::string_view testo,
                                           export_::FormatoDocumento formato,
                                           const std::filesystem::path& percorso) override;
  std::expected<void, std::string> esporta_testo(std::string_view testo,
                                                 const std::filesystem::path& percorso) override;
};

// The three export formats, compared exactly.
inline constexpr std::string_view FORMATO_PDF = "pdf";
inline constexpr std::string_view FORMATO_DOCX = "docx";
inline constexpr std::string_view FORMATO_TESTO = "testo";

// The document format named FORMATO_PDF or FORMATO_DOCX; nothing for any other name ("testo"
// included: plain text is no document).
std::optional<export_::FormatoDocumento> formato_documento(std::string_view nome);

// The command: null once written, or the refusal / writer error text. A destination among the
// program's own data (destinazioni.h) is refused first, "Esportazione non riuscita: " and the
// cause. A refused text writes nothing; the format is judged only after the text has been cleared.
// `controllo` is bound to `applicazione`.
Esito export_document(Applicazione& applicazione, ControlloFinale& controllo,
                      ScrittoriEsportazione& scrittori, std::string_view testo, std::string_view titolo,
                      std::string_view formato, const std::filesystem::path& percorso);

}  // namespace mirvessa::desktop
