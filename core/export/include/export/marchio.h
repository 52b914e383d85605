// The organisation's brand image: validated and normalised once for both writers, and the size
// at which they show it.
//
// A brand image that does not prepare is simply left out: these functions give nothing, never an
// error. Input is hostile: at most 524,288 bytes, at most 6,000 pixels a side (read from the
// header before any pixel buffer exists) and at most 512 MiB of decoder memory.
//
// Pure; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirvessa::export_ {

// The image re-encoded as PNG with the colour type and depth it decoded to (palettes and bit
// depths below 8 expanded); both sides at least 1 pixel.
struct MarchioPreparato {
  std::string png;
  std::uint32_t larghezza = 0;
  std::uint32_t altezza = 0;
};

// The image ready for the PDF: larghezza × altezza × 3 bytes, 8-bit red, green, blue, rows from
// the top.
struct MarchioRgb {
  std::string rgb;
  std::uint32_t larghezza = 0;
  std::uint32_t altezza = 0;
};

// Displayed size in millimetres.
struct MisuraMarchio {
  float larghezza_mm = 0;
  float altezza_mm = 0;
};

namespace marchio {

inline constexpr std::size_t BYTE_MASSIMI = 524'288;
inline constexpr std::uint32_t LATO_MASSIMO = 6'000;
inline constexpr std::size_t MEMORIA_MASSIMA = 536'870'912;

// The mark's box, and the resolution the image is taken to have.
inline constexpr float LARGHEZZA_BOX_MM = 45;
inline constexpr float ALTEZZA_BOX_MM = 18;
inline constexpr float PIXEL_PER_POLLICE = 96;
inline constexpr float MM_PER_POLLICE = 25.4f;
inline constexpr float EMU_PER_MM = 36'000;

// A PNG (by its eight-byte signature) or a JPEG (FF D8 FF), decoded under the limits above and
// re-encoded as PNG; nothing for anything else.
std::optional<MarchioPreparato> prepara(std::string_view immagine);

// The size rule, in 32-bit floating point: the image at 96 pixels per inch, shrunk (never
// enlarged) to fit 45 × 18 mm, keeping its proportions.
MisuraMarchio misura(std::uint32_t larghezza, std::uint32_t altezza);

// Millimetres to EMU (× 36,000 in float), cut to an unsigned 32-bit integer: the fraction is
// dropped, negative values give 0 and values past the range the maximum.
std::uint32_t emu(float millimetri);

// The prepared PNG as 8-bit RGB composited over white: each channel becomes
// floor((c·a + 255·(255 − a)) / 255). Nothing when the PNG does not decode under the limits.
std::optional<MarchioRgb> per_il_pdf(const MarchioPreparato& preparato);

}  // namespace marchio
}  // namespace mirvessa::export_
