/*
 * Answers the desktop's brand requests: the logo as a data URL, and the brand's name and colour.
 * For the logo, logo_marchio reads the cached copy, asks the brand server with that copy's ETag,
 * and on a new image overwrites the cache file and answers the new bytes. An unchanged or failed
 * answer falls back on the cached copy, or on JSON null without one. Images are recognised by
 * their leading bytes, both when downloaded and when dalla_cache decodes the stored ones. State
 * between calls lives in the cache file, which counts just for the brand id written in it.
 */
#include "desktop/logo.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include "desktop/aggiornamenti.h"
#include "desktop/applicazione.h"
#include "export/file.h"
#include "http/http.h"
#include "storage/base64.h"

namespace mirvessa::desktop {
namespace {

constexpr std::array<std::uint8_t, 8> FIRMA_PNG{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<std::uint8_t, 3> FIRMA_JPEG{0xFF, 0xD8, 0xFF};

// A tag kept only when it is visible ASCII and tabs.
bool etag_ammesso(std::string_view etag) {
  // The kept tag goes back to the server in a later If-None-Match header, so control bytes such as
  // CR and LF must not pass. A space or a byte above 0x7E rejects the whole tag too.
  return !etag.empty() && std::all_of(etag.begin(), etag.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '\t' || (byte >= 0x21 && byte <= 0x7E);
  });
}

// A missing, oversized, unreadable or malformed file gives no cache rather than an error. A cache
// of another brand id is dropped as well, so neither its image nor its tag is used for this one.
std::optional<LogoInCache> cache_di(const std::filesystem::path& percorso, std::string_view id_marchio) {
  std::error_code errore;
  const auto dimensione = std::filesystem::file_size(percorso, errore);
  // Checked before reading, so that an oversized file is never loaded into memory.
  if (errore || dimensione > logo::DIMENSIONE_MASSIMA_CACHE) return std::nullopt;
  std::ifstream file(percorso, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string testo{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // Reading to the end sets the end-of-file state in the normal case; bad() singles out a real
  // read error.
  if (file.bad()) return std::nullopt;
  const auto albero = json::analizza(testo);
  if (!albero) return std::nullopt;
  auto letto = json::leggi<LogoInCache>(*albero);
  if (!letto || letto->id_marchio != id_marchio) return std::nullopt;
  return std::move(*letto);
}

template <std::size_t N>
bool comincia_con(std::span<const std::uint8_t> byte, const std::array<std::uint8_t, N>& firma) {
  // The size test must come first, since std::equal reads N bytes of the input: the two bytes FF
  // D8 are refused before the three-byte JPEG comparison.
  return byte.size() >= N && std::equal(firma.begin(), firma.end(), byte.begin());
}

}  // namespace

// The result becomes the MIME type of the data URL; the server's declared type is not consulted.
// The views point at string literals, so they outlive the input.
std::optional<std::string_view> tipo_reale(std::span<const std::uint8_t> byte) {
  if (comincia_con(byte, FIRMA_PNG)) return "image/png";
  if (comincia_con(byte, FIRMA_JPEG)) return "image/jpeg";
  return std::nullopt;
}

namespace logo {

std::optional<std::vector<std::uint8_t>> dalla_cache(const std::filesystem::path& percorso,
                                                     std::string_view id_marchio) {
  const auto cache = cache_di(percorso, id_marchio);
  if (!cache) return std::nullopt;
  auto byte = storage::decodifica_base64(cache->base64);
  // The file may hold valid base64 of something else, so the decoded bytes must still begin as a
  // PNG or JPEG.
  if (!byte || !tipo_reale(*byte)) return std::nullopt;
  return std::move(*byte);
}

std::expected<LogoScaricato, EsitoRichiesta> chiedi_da(const ImpostazioniEsecuzione& impostazioni,
                                                       std::string_view base, std::string_view id_marchio,
                                                       const std::optional<std::string>& etag) {
  http::Impostazioni client;
  client.connessione = impostazioni.tempi.logo;
  client.totale = impostazioni.tempi.logo;
  client.user_agent = std::string(USER_AGENT);
  client.limite_corpo = LOGO_MASSIMO;
  auto cliente = http::Cliente::crea(client);
  if (!cliente) return std::unexpected(EsitoRichiesta::Fallita);
  http::Richiesta richiesta;
  richiesta.url = std::string(base) + "/api/v1/brands/" + std::string(id_marchio) + "/logo";
  richiesta.intestazione_risposta = "ETag";
  // Without a stored tag the request is unconditional and asks for the full image.
  if (etag) richiesta.intestazioni.push_back(http::Intestazione::semplice("If-None-Match", *etag));
  const auto risposta = cliente->invia(richiesta);
  if (!risposta) return std::unexpected(EsitoRichiesta::Fallita);
  // Must precede the 2xx test, which would turn "not modified" into a failure.
  if (risposta->stato == 304) return std::unexpected(EsitoRichiesta::NonModificato);
  if (risposta->stato < 200 || risposta->stato > 299 || !risposta->corpo) {
    return std::unexpected(EsitoRichiesta::Fallita);
  }
  const std::string& corpo = *risposta->corpo;
  // An empty body is a failure even with a 2xx status, so it cannot replace a good cached logo.
  if (corpo.empty() || corpo.size() > LOGO_MASSIMO) return std::unexpected(EsitoRichiesta::Fallita);
  const auto tipo = tipo_reale(std::span(reinterpret_cast<const std::uint8_t*>(corpo.data()), corpo.size()));
  if (!tipo) return std::unexpected(EsitoRichiesta::Fallita);
  std::optional<std::string> nuovo;
  // An unusable tag does not fail the download: the logo is stored without one, and the next
  // request is unconditional.
  if (risposta->intestazione && etag_ammesso(*risposta->intestazione)) nuovo = risposta->intestazione;
  return LogoScaricato{corpo, std::string(*tipo), std::move(nuovo)};
}

std::expected<LogoScaricato, EsitoRichiesta> chiedi(const ImpostazioniEsecuzione& impostazioni,
                                                    std::string_view id_marchio,
                                                    const std::optional<std::string>& etag) {
  // With no server configured this fails without a request, and logo_marchio goes on to the cached
  // copy.
  if (impostazioni.base_marchi.empty()) return std::unexpected(EsitoRichiesta::Fallita);
  return chiedi_da(impostazioni, impostazioni.base_marchi, id_marchio, etag);
}

}  // namespace logo

Esito logo_marchio(Applicazione& applicazione, const Argomenti&) {
  const auto& percorso = applicazione.storage().logo_path();
  const auto& marchio = applicazione.impostazioni().marchio;
  if (!percorso || !marchio || marchio->id.empty()) return json::Ordinato(nullptr);
  const auto cache = cache_di(*percorso, marchio->id);
  // The server is asked at each call, even with a cache at hand; the cache saves the transfer, not
  // the request.
  const auto scaricato = logo::chiedi(applicazione.impostazioni(), marchio->id,
                                      cache ? cache->etag : std::optional<std::string>());
  if (!scaricato) {
    // A 304 and a failure are treated alike here.
    if (!cache) return json::Ordinato(nullptr);
    return json::Ordinato("data:" + cache->tipo + ";base64," + cache->base64);
  }
  const std::string base64 = storage::codifica_base64(
      std::span(reinterpret_cast<const std::uint8_t*>(scaricato->byte.data()), scaricato->byte.size()));
  const LogoInCache nuova{marchio->id, scaricato->etag, scaricato->tipo, base64};
  // A cache that cannot be written is only a cache: the fetched logo is answered all the same.
  if (auto testo = json::scrivi_se_utf8(json::a_json(nuova)))
    (void)export_::scrivi_file(*percorso, *testo);
  return json::Ordinato("data:" + scaricato->tipo + ";base64," + base64);
}

Esito leggi_marchio(Applicazione& applicazione, const Argomenti&) {
  const auto& marchio = applicazione.impostazioni().marchio;
  if (!marchio || marchio->id.empty()) return json::Ordinato(nullptr);
  json::Ordinato brand = json::Ordinato::object();
  brand["name"] = marchio->name;
  // The colour key is present even when the brand has none, with null as its value.
  brand["color"] = marchio->color ? json::Ordinato(*marchio->color) : json::Ordinato(nullptr);
  return brand;
}

}  // namespace mirvessa::desktop
