// The per-format readers that `documents::load` dispatches to. Each takes the file's bytes (and the
// path where the reader opens the file itself) and returns the loaded document or its error.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "documents/documento.h"

namespace mirvessa::documents {

using Esito = std::expected<LoadedDocument, DocumentError>;

Esito carica_testo(std::string_view byte);
Esito carica_csv(std::string_view byte);
Esito carica_docx(std::string_view byte);
// Reads the file a second time by its path, for the text extractor.
Esito carica_pdf(std::string_view byte, const std::filesystem::path& percorso);
// The workbook type comes from the content; the path only names the file in the error detail.
Esito carica_foglio(std::string_view byte, const std::filesystem::path& percorso);
Esito carica_email(std::string_view byte);

// The whole file, read to the size it had when opened; CannotOpen with the system's text when it
// cannot be read, when memory runs out, or at once when it is no regular file (a FIFO, a device).
std::expected<std::string, DocumentError> leggi_file(const std::filesystem::path& percorso);

// The result for a format whose reader is not part of this build yet.
Esito lettore_mancante();

}  // namespace mirvessa::documents
