/*
 * Hands the content to `file_posix::sostituisci` with mode 0666 and turns its error into an
 * ExportError; a path without a file name, such as "out/", is refused before that.
 */
#include "export/file.h"

#include <cerrno>

#include "file_posix/errore.h"
#include "file_posix/sostituzione.h"

namespace mirvessa::export_ {

namespace fs = std::filesystem;

std::expected<void, ExportError> scrivi_file(const fs::path& percorso, std::string_view contenuto) {
  if (!percorso.has_filename())
    return std::unexpected(ExportError::scrittura(file_posix::testo_errore(EISDIR)));
  auto scritto = file_posix::sostituisci(percorso, contenuto, 0666);
  if (!scritto) return std::unexpected(ExportError::scrittura(scritto.error().testo()));
  return {};
}

}  // namespace mirvessa::export_
