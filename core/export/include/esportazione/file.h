// Putting a finished file in place without ever truncating the one it replaces.
//
// Pure function of the file system; safe from any thread.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string_view>

#include "esportazione/documento.h"

namespace mirvessa::esportazione {

// The bytes go to the file in writes of at most this many.
inline constexpr std::size_t BLOCCO_SCRITTURA = 8192;

// Writes `contenuto` to a new temporary file in the directory of `percorso` (created exclusively
// with mode 0666, so the umask applies as to any new file), fsyncs it, renames it over
// `percorso` and fsyncs the directory. On any failure the temporary file is removed, an existing
// target keeps its bytes, and the error is `Scrittura` with the system's text.
std::expected<void, ExportError> scrivi_file(const std::filesystem::path& percorso,
                                             std::string_view contenuto);

}  // namespace mirvessa::esportazione
