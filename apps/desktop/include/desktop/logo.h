// The organisation logo: the cache record kept in "logo-marchio.json" (plain compact JSON in the
// data directory), the image-type test, the cache reader the attestation uses, and the fetch from
// the vendor service with a conditional request.
//
// Safe from any thread; two fetches at once may both write the cache, each replacing it whole.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/dispatcher.h"
#include "desktop/impostazioni.h"
#include "shared_types/json.h"

namespace mirvessa::desktop {

// The cached logo. Keys in the order the writer emits them; `etag` may be absent (null).
struct LogoInCache {
  std::string id_marchio;
  std::optional<std::string> etag;
  std::string tipo;    // "image/png" or "image/jpeg"
  std::string base64;  // standard Base64 with padding
};

// An object only; on reading keys in any order, `etag` optional, unknown keys skipped.
constexpr auto campi_json(json::Di<LogoInCache>) {
  return json::tabella<LogoInCache>(
      "struct LogoInCache", json::Forma{.array_ammesso = false},
      json::campo("id_marchio", &LogoInCache::id_marchio), json::campo("etag", &LogoInCache::etag),
      json::campo("tipo", &LogoInCache::tipo), json::campo("base64", &LogoInCache::base64));
}

// "image/png" for the 8-byte PNG signature, "image/jpeg" for FF D8 FF, otherwise nothing.
std::optional<std::string_view> tipo_reale(std::span<const std::uint8_t> byte);

namespace logo {

// The cache file's size beyond which it is not read (the largest logo, in Base64, with room).
inline constexpr std::uintmax_t DIMENSIONE_MASSIMA_CACHE = 1024 * 1024;

// The logo's bytes from the cache file when it belongs to brand `id_marchio` exactly and holds
// a PNG or a JPEG (by its bytes: the stored `tipo` is not consulted); otherwise nothing.
std::optional<std::vector<std::uint8_t>> dalla_cache(const std::filesystem::path& percorso,
                                                     std::string_view id_marchio);

inline constexpr std::size_t LOGO_MASSIMO = 524'288;

// What a fetch brought: a new image (bytes, type, tag), or nothing new.
struct LogoScaricato {
  std::string byte;
  std::string tipo;
  std::optional<std::string> etag;
};
enum class EsitoRichiesta : std::uint8_t { NonModificato, Fallita };

// GET "{base}/api/v1/brands/{id}/logo" with the User-Agent and, when given, If-None-Match with
// the tag unchanged; no redirect followed, an overall time-out.
std::expected<LogoScaricato, EsitoRichiesta> chiedi_da(const ImpostazioniEsecuzione& impostazioni,
                                                       std::string_view base, std::string_view id_marchio,
                                                       const std::optional<std::string>& etag);
// The same at the vendor base of the settings (a failure without a request when it is empty).
std::expected<LogoScaricato, EsitoRichiesta> chiedi(const ImpostazioniEsecuzione& impostazioni,
                                                    std::string_view id_marchio,
                                                    const std::optional<std::string>& etag);

}  // namespace logo

// {} -> the logo of the brand in force as a data URL (fetched, or the cache's), or null.
Esito logo_marchio(Applicazione& applicazione, const Argomenti& argomenti);
// {} -> {"name","color"} of the brand in force, or null.
Esito leggi_marchio(Applicazione& applicazione, const Argomenti& argomenti);

}  // namespace mirvessa::desktop
