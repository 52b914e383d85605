// Image intake: the limits an image must respect before anything decodes it, its EXIF metadata as
// a block of text to protect, and the picture turned upright as 8-bit RGB for the OCR engine.
//
// PNG, JPEG, WebP, TIFF and BMP are accepted, recognised from the content, never from the name.
// Pure apart from `immagine_orientata` reading its file; safe from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "documents/documento.h"
#include "documents/metadati.h"

struct Pix;  // leptonica's picture

namespace mirvessa::documents::immagini {

inline constexpr std::uint64_t LIMITE_BYTE = 41'943'040;
inline constexpr std::uint64_t LIMITE_LATO = 20'000;
inline constexpr std::uint64_t LIMITE_AREA = 60'000'000;
inline constexpr std::uint64_t LIMITE_ALLOCAZIONE = 1'073'741'824;

// Pages of a multi-page image (a TIFF) that are read; the rest are a gap.
inline constexpr std::size_t PAGINE_MASSIME = 100;

inline constexpr std::string_view INTESTAZIONE_IMMAGINE = "[Metadati immagine]";

// What the EXIF block of an image says, fields of unexpected types left out.
struct LettoExif {
  std::vector<metadati::Coppia> voci;
  std::optional<std::uint32_t> orientamento;
  // True when a GPS latitude or longitude is present, readable or not.
  bool gps = false;

  bool operator==(const LettoExif&) const = default;
};

// Rows top to bottom, 3 bytes (R, G, B) per pixel.
struct ImmagineRgb {
  std::uint32_t larghezza = 0;
  std::uint32_t altezza = 0;
  std::vector<std::uint8_t> pixel;
};

// Size, format from the content, header dimensions, side and area; nothing is decoded.
std::expected<void, DocumentError> controlla(std::string_view byte);

// The image case of `documents::load`: the EXIF block as text (empty without EXIF), a GPS warning,
// and one gap saying the picture itself is for OCR. Never NoText. A TIFF of several pages counts
// them and has one gap per page instead, "pagina N": for OCR, or unreadable when its header is
// (a page over the limits among them); past PAGINE_MASSIME pages one gap for the rest.
std::expected<LoadedDocument, DocumentError> carica(std::string_view byte);

// The file decoded, turned by its EXIF orientation, as 8-bit RGB.
std::expected<ImmagineRgb, DocumentError> immagine_orientata(const std::filesystem::path& percorso);

// The number of pages of the image: a TIFF's directories, 1 for the other formats and for a TIFF
// whose directories cannot be counted.
std::size_t numero_pagine(std::string_view byte);

// Calls `visita` with the number (from 1) of each page of the image file, up to PAGINE_MASSIME, and
// that page decoded, upright as the page says, as 8-bit RGB, or the reason it was not decoded (the
// image limits hold for each page); stops when `visita` returns false. A picture of one page is
// `immagine_orientata`. Fails, before any page, as `immagine_orientata` does.
std::expected<void, DocumentError> per_ogni_pagina(
    const std::filesystem::path& percorso,
    const std::function<bool(std::size_t, std::expected<ImmagineRgb, DocumentError>)>& visita);

// A decoded picture as 8-bit RGB. Requires a 32-bit leptonica picture.
ImmagineRgb da_pix_32(::Pix* pix);

// Never fails: a missing or damaged EXIF block gives an empty record.
LettoExif leggi_exif(std::string_view byte);

// An EXIF ASCII field's bytes (its strings NUL-separated): each string decoded as UTF-8, trimmed of
// NULs and white space, empty ones dropped, the rest joined by one space; nullopt when none is left.
std::optional<std::string> ascii(std::string_view valore);

// (numerator, denominator)
using Razionale = std::pair<std::uint32_t, std::uint32_t>;

// Degrees from a GPS degree/minute/second rational triple, negative for the reference "S" or "W";
// nullopt with fewer than three rationals or a zero denominator among them.
std::optional<double> gradi(std::span<const Razionale> valore, std::optional<std::string_view> riferimento);

}  // namespace mirvessa::documents::immagini
