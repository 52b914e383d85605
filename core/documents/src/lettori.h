// The per-format readers that `documents::load` dispatches to. Each takes the file's bytes (and the
// path where the reader opens the file itself) and returns the loaded document or its error.
#pragma once

#include <expected>
#include <string_view>

#include "documents/documento.h"

namespace mirvessa::documents {

using Esito = std::expected<LoadedDocument, DocumentError>;

Esito carica_testo(std::string_view byte);
Esito carica_csv(std::string_view byte);
Esito carica_docx(std::string_view byte);

// The result for a format whose reader is not part of this build yet.
Esito lettore_mancante();

}  // namespace mirvessa::documents
