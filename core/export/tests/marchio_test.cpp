/*
 * Checks the brand image pipeline on pictures built in memory. prepara takes PNG or JPEG bytes and
 * yields a PNG with its dimensions, or refuses them; per_il_pdf turns that result into bare RGB
 * samples over white. misura and emu cover the separate path from pixels to millimetres to the
 * units of a DOCX drawing. The tables pair each input with the exact result, and the limits are
 * tried on both sides.
 */
#include "export/marchio.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "immagini_di_prova.h"

namespace mirvessa::export_ {
namespace {

using prova::Formato;
using prova::formato_png;
using prova::jpeg;
using prova::png;

// A valid picture padded to `dimensione` bytes: only the size can refuse it.
std::string lungo(std::size_t dimensione) {
  // The zeros follow the end of the PNG, and prepara is expected to accept them up to the size
  // limit.
  std::string immagine = png(4, 4);
  immagine.resize(dimensione, '\0');
  return immagine;
}

TEST(PreparaMarchio, Tabella) {
  struct Caso {
    const char* nome;
    std::string immagine;
    std::optional<Formato> formato;  // of the prepared PNG; nullopt: refused
    std::uint32_t larghezza = 0;
    std::uint32_t altezza = 0;
  };
  // Source of the truncated cases: half of its bytes, then only the 8 of the signature.
  const std::string intero = png(8, 8);
  // Low depths and palettes are expanded to 8 bits, while 16-bit samples keep their depth. The
  // limits are inclusive: 6000 pixels a side and 524,288 bytes pass, one more is refused. The scan
  // counts follow from 1 + 63 × (1 + n): n = 5 gives 379, n = 9 gives 631. The GIF has an explicit
  // length because its bytes include zeros.
  const Caso casi[] = {
      {"RGBA", png(96, 96), Formato{8, PNG_COLOR_TYPE_RGBA}, 96, 96},
      {"RGB 16 bit", png(3, 2, PNG_COLOR_TYPE_RGB, 16), Formato{16, PNG_COLOR_TYPE_RGB}, 3, 2},
      {"grigio a 1 bit espanso", png(9, 1, PNG_COLOR_TYPE_GRAY, 1), Formato{8, PNG_COLOR_TYPE_GRAY}, 9, 1},
      {"tavolozza espansa", png(5, 3, PNG_COLOR_TYPE_PALETTE, 4), Formato{8, PNG_COLOR_TYPE_RGB}, 5, 3},
      {"JPEG", jpeg(48, 24), Formato{8, PNG_COLOR_TYPE_RGB}, 48, 24},
      {"6000 di lato", png(6000, 1, PNG_COLOR_TYPE_GRAY), Formato{8, PNG_COLOR_TYPE_GRAY}, 6000, 1},
      {"524.288 byte", lungo(524'288), Formato{8, PNG_COLOR_TYPE_RGBA}, 4, 4},
      {"524.289 byte", lungo(524'289), std::nullopt},
      {"6001 × 10", png(6001, 10), std::nullopt},
      {"10 × 6001", png(10, 6001, PNG_COLOR_TYPE_GRAY), std::nullopt},
      {"JPEG 6001 × 1", jpeg(6001, 1), std::nullopt},
      // A progressive JPEG is read up to 500 scans.
      {"JPEG di 379 scansioni", prova::jpeg_a_scansioni(5), Formato{8, PNG_COLOR_TYPE_GRAY}, 8, 8},
      {"JPEG di 631 scansioni", prova::jpeg_a_scansioni(9), std::nullopt},
      {"GIF", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14), std::nullopt},
      {"vuoto", "", std::nullopt},
      {"PNG troncato", intero.substr(0, intero.size() / 2), std::nullopt},
      {"solo la firma PNG", intero.substr(0, 8), std::nullopt},
      {"JPEG troncato", "\xFF\xD8\xFF\xE0", std::nullopt},
  };
  for (const Caso& caso : casi) {
    const auto preparato = marchio::prepara(caso.immagine);
    // Once both sides agree, a prepared image implies an expected format, so *caso.formato below
    // is valid.
    ASSERT_EQ(preparato.has_value(), caso.formato.has_value()) << caso.nome;
    if (!preparato) continue;
    EXPECT_EQ(formato_png(preparato->png), *caso.formato) << caso.nome;
    EXPECT_EQ(preparato->larghezza, caso.larghezza) << caso.nome;
    EXPECT_EQ(preparato->altezza, caso.altezza) << caso.nome;
  }
}

TEST(MisuraMarchio, InEmu) {
  struct Caso {
    std::uint32_t larghezza, altezza;
    std::uint32_t emu_larghezza, emu_altezza;
  };
  // A pixel counts as 1/96 inch and a millimetre as 36,000 EMU. 600 × 120 pixels are 158.75 ×
  // 31.75 mm; scaled to 45 mm wide, the height becomes 9 mm, or 324,000.
  const Caso casi[] = {
      {96, 96, 648'000, 648'000},      // 25.4 mm a side, shrunk to the box's 18 mm height
      {600, 120, 1'620'000, 324'000},  // shrunk to the box's 45 mm width
      {48, 24, 457'200, 228'600},      // natural size, never enlarged
  };
  for (const Caso& caso : casi) {
    const MisuraMarchio misura = marchio::misura(caso.larghezza, caso.altezza);
    EXPECT_EQ(marchio::emu(misura.larghezza_mm), caso.emu_larghezza) << caso.larghezza << "×" << caso.altezza;
    EXPECT_EQ(marchio::emu(misura.altezza_mm), caso.emu_altezza) << caso.larghezza << "×" << caso.altezza;
  }
  // Values outside the 32-bit range are clamped: a negative gives 0, and 1e9 mm, about 3.6e13 EMU,
  // gives the maximum.
  EXPECT_EQ(marchio::emu(-1), 0u);
  EXPECT_EQ(marchio::emu(1e9f), std::numeric_limits<std::uint32_t>::max());
}

TEST(MarchioPerIlPdf, SuFondoBianco) {
  struct Caso {
    std::string immagine;
    std::string rgb;
  };
  // For 200 at alpha 128: (200 × 128 + 255 × 127) / 255 = 57985 / 255, floored to 227, or E3.
  // Alpha 0 gives white whatever the colour, and 16-bit samples come down to 8. Expected strings
  // containing zeros need the explicit length, or they would end at the first one.
  const Caso casi[] = {
      // floor((c·a + 255·(255 − a)) / 255) for a = 128
      {png(1, 1, PNG_COLOR_TYPE_RGBA, 8, {200, 100, 0, 128}), "\xE3\xB1\x7F"},
      {png(1, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 0}), "\xFF\xFF\xFF"},
      {png(1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}), "\x01\x02\x03"},
      {png(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0, 255}), std::string("\0\0\0", 3)},
      {png(1, 1, PNG_COLOR_TYPE_RGB, 16, {0xFF, 0xFF, 0x80, 0x80, 0, 0}), std::string("\xFF\x80\0", 3)},
  };
  for (const Caso& caso : casi) {
    const auto preparato = marchio::prepara(caso.immagine);
    ASSERT_TRUE(preparato);
    const auto rgb = marchio::per_il_pdf(*preparato);
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->rgb, caso.rgb);
    EXPECT_EQ(rgb->larghezza, 1u);
    EXPECT_EQ(rgb->altezza, 1u);
  }
  // Three bytes per pixel with no padding between rows: 2 × 3 × 3 = 18, although the source is
  // RGBA.
  const auto due_per_tre = marchio::per_il_pdf(*marchio::prepara(png(2, 3)));
  ASSERT_TRUE(due_per_tre);
  EXPECT_EQ(due_per_tre->rgb.size(), 2u * 3 * 3);
  // Bytes that are not a PNG must come back as a failed result, even with plausible dimensions
  // beside them.
  EXPECT_FALSE(marchio::per_il_pdf(MarchioPreparato{"non un png", 1, 1}));
}

}  // namespace
}  // namespace mirvessa::export_
