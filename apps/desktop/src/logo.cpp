#include "desktop/logo.h"

#include <array>
#include <fstream>
#include <iterator>

#include "storage/base64.h"

namespace mirvessa::desktop {
namespace {

constexpr std::string_view CAMPI_LOGO[] = {"id_marchio", "etag", "tipo", "base64"};
constexpr std::size_t RICHIESTI_LOGO[] = {0, 2, 3};

constexpr std::array<std::uint8_t, 8> FIRMA_PNG{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<std::uint8_t, 3> FIRMA_JPEG{0xFF, 0xD8, 0xFF};

template <std::size_t N>
bool comincia_con(std::span<const std::uint8_t> byte, const std::array<std::uint8_t, N>& firma) {
  return byte.size() >= N && std::equal(firma.begin(), firma.end(), byte.begin());
}

}  // namespace

json::Ordinato LogoInCache::to_json() const {
  json::Ordinato oggetto = json::Ordinato::object();
  oggetto["id_marchio"] = id_marchio;
  oggetto["etag"] = etag ? json::Ordinato(*etag) : json::Ordinato(nullptr);
  oggetto["tipo"] = tipo;
  oggetto["base64"] = base64;
  return oggetto;
}

std::expected<LogoInCache, json::JsonError> LogoInCache::da_json(const json::Valore& valore) {
  auto campi = json::Campi::di(valore, "struct LogoInCache", CAMPI_LOGO, false);
  if (!campi) return std::unexpected(std::move(campi.error()));
  if (auto presenti = campi->verifica_presenti(RICHIESTI_LOGO); !presenti)
    return std::unexpected(std::move(presenti.error()));
  LogoInCache logo;
  auto id = json::leggi_stringa(*campi->opzionale(0));
  if (!id) return std::unexpected(std::move(id.error()));
  auto etag = json::leggi_stringa_opzionale(campi->opzionale(1));
  if (!etag) return std::unexpected(std::move(etag.error()));
  auto tipo = json::leggi_stringa(*campi->opzionale(2));
  if (!tipo) return std::unexpected(std::move(tipo.error()));
  auto base64 = json::leggi_stringa(*campi->opzionale(3));
  if (!base64) return std::unexpected(std::move(base64.error()));
  logo.id_marchio = std::move(*id);
  logo.etag = std::move(*etag);
  logo.tipo = std::move(*tipo);
  logo.base64 = std::move(*base64);
  return logo;
}

std::optional<std::string_view> tipo_reale(std::span<const std::uint8_t> byte) {
  if (comincia_con(byte, FIRMA_PNG)) return "image/png";
  if (comincia_con(byte, FIRMA_JPEG)) return "image/jpeg";
  return std::nullopt;
}

namespace logo {

std::optional<std::vector<std::uint8_t>> dalla_cache(const std::filesystem::path& percorso,
                                                     std::string_view id_marchio) {
  std::error_code errore;
  const auto dimensione = std::filesystem::file_size(percorso, errore);
  if (errore || dimensione > DIMENSIONE_MASSIMA_CACHE) return std::nullopt;
  std::ifstream file(percorso, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string testo{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) return std::nullopt;
  const auto albero = json::analizza(testo);
  if (!albero) return std::nullopt;
  const auto letto = LogoInCache::da_json(*albero);
  if (!letto || letto->id_marchio != id_marchio) return std::nullopt;
  auto byte = storage::decodifica_base64(letto->base64);
  if (!byte || !tipo_reale(*byte)) return std::nullopt;
  return std::move(*byte);
}

}  // namespace logo
}  // namespace mirvessa::desktop
