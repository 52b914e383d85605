#include "esportazione/documento.h"

#include "desktop/esportazione.h"

namespace mirvessa::desktop {

std::expected<void, std::string> ScrittoriDelProgramma::esporta(std::string_view titolo,
                                                                std::string_view testo,
                                                                esportazione::FormatoDocumento formato,
                                                                const std::filesystem::path& percorso) {
  const esportazione::Documento documento{std::string(titolo), esportazione::blocchi_da_testo(testo),
                                          std::nullopt};
  auto scritto = esportazione::esporta(documento, formato, percorso);
  if (!scritto) return std::unexpected(scritto.error().testo());
  return {};
}

std::expected<void, std::string> ScrittoriDelProgramma::esporta_testo(std::string_view testo,
                                                                      const std::filesystem::path& percorso) {
  auto scritto = esportazione::esporta_testo(testo, percorso);
  if (!scritto) return std::unexpected(scritto.error().testo());
  return {};
}

}  // namespace mirvessa::desktop
