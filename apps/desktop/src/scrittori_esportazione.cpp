/*
 * Writes text to a file through the export library and turns its typed error into a plain string
 * for the caller. The formatted export first splits the text into blocks and joins them with the
 * title in a Documento, while the text export hands the text over as it is, with no title or
 * format.
 */
#include "export/documento.h"

#include "desktop/esportazione.h"

namespace mirvessa::desktop {

std::expected<void, std::string> ScrittoriDelProgramma::esporta(std::string_view titolo,
                                                                std::string_view testo,
                                                                export_::FormatoDocumento formato,
                                                                const std::filesystem::path& percorso) {
  const export_::Documento documento{std::string(titolo), export_::blocchi_da_testo(testo),
                                          std::nullopt};
  auto scritto = export_::esporta(documento, formato, percorso);
  if (!scritto) return std::unexpected(scritto.error().testo());
  return {};
}

std::expected<void, std::string> ScrittoriDelProgramma::esporta_testo(std::string_view testo,
                                                                      const std::filesystem::path& percorso) {
  auto scritto = export_::esporta_testo(testo, percorso);
  if (!scritto) return std::unexpected(scritto.error().testo());
  return {};
}

}  // namespace mirvessa::desktop
