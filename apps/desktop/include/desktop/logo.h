// The organisation logo: the cache record kept in "logo-marchio.json" (plain compact JSON in the
// data directory), the image-type test and the cache reader the attestation uses.
//
// Pure apart from reading the cache file; safe from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/json.h"

namespace mirvessa::desktop {

// The cached logo. Keys in the order the writer emits them; `etag` may be absent (null).
struct LogoInCache {
  std::string id_marchio;
  std::optional<std::string> etag;
  std::string tipo;    // "image/png" or "image/jpeg"
  std::string base64;  // standard Base64 with padding

  json::Ordinato to_json() const;
  // Keys in any order; `etag` optional; unknown keys skipped.
  static std::expected<LogoInCache, json::JsonError> da_json(const json::Valore& valore);
};

// "image/png" for the 8-byte PNG signature, "image/jpeg" for FF D8 FF, otherwise nothing.
std::optional<std::string_view> tipo_reale(std::span<const std::uint8_t> byte);

namespace logo {

// The cache file's size beyond which it is not read (the largest logo, in Base64, with room).
inline constexpr std::uintmax_t DIMENSIONE_MASSIMA_CACHE = 1024 * 1024;

// The logo's bytes from the cache file when it belongs to brand `id_marchio` exactly and holds
// a PNG or a JPEG (by its bytes: the stored `tipo` is not consulted); otherwise nothing.
std::optional<std::vector<std::uint8_t>> dalla_cache(const std::filesystem::path& percorso,
                                                     std::string_view id_marchio);

}  // namespace logo
}  // namespace mirvessa::desktop
