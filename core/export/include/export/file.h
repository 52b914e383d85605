// Putting a finished file in place without ever truncating the one it replaces.
//
// Pure function of the file system; safe from any thread.
#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "export/documento.h"

namespace mirvessa::export_ {

// Writes `contenuto` to a new file beside `percorso` (mode 0666, so the umask applies as to any
// new file), fsyncs it, puts it over `percorso` in one rename and fsyncs the directory
// (file_posix::sostituisci). On any failure an existing target keeps its bytes and no temporary
// stays behind, a killed process included; the error is `Scrittura` with the system's text.
std::expected<void, ExportError> scrivi_file(const std::filesystem::path& percorso,
                                             std::string_view contenuto);

}  // namespace mirvessa::export_
