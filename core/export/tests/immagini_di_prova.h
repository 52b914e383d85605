// Brand images written by the tests themselves through libpng and libjpeg.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <png.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace mirvessa::export_::prova {

// A PNG of `larghezza` × `altezza` with every sample equal to `campione` (for a palette, every
// index 0 of a one-colour palette), of the given colour type and depth.
inline std::string png(std::uint32_t larghezza, std::uint32_t altezza, int tipo_colore = PNG_COLOR_TYPE_RGBA,
                       int profondita = 8, std::vector<std::uint8_t> pixel = {}) {
  png_structp scrittore = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(scrittore);
  std::string uscita;
  if (setjmp(png_jmpbuf(scrittore))) {
    png_destroy_write_struct(&scrittore, &info);
    throw std::runtime_error("png di prova");
  }
  png_set_write_fn(
      scrittore, &uscita,
      [](png_structp p, png_bytep dati, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(dati), n);
      },
      nullptr);
  png_set_IHDR(scrittore, info, larghezza, altezza, profondita, tipo_colore, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (tipo_colore == PNG_COLOR_TYPE_PALETTE) {
    png_color colore{10, 20, 30};
    png_set_PLTE(scrittore, info, &colore, 1);
  }
  png_write_info(scrittore, info);
  const int canali = tipo_colore == PNG_COLOR_TYPE_RGBA         ? 4
                     : tipo_colore == PNG_COLOR_TYPE_RGB        ? 3
                     : tipo_colore == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                : 1;
  const std::size_t byte_per_riga = (std::size_t{larghezza} * canali * profondita + 7) / 8;
  std::vector<std::uint8_t> riga(byte_per_riga, 0x80);
  if (tipo_colore == PNG_COLOR_TYPE_PALETTE) std::fill(riga.begin(), riga.end(), 0);
  for (std::size_t i = 0; i < pixel.size() && i < riga.size(); ++i) riga[i] = pixel[i];
  for (std::uint32_t y = 0; y < altezza; ++y) png_write_row(scrittore, riga.data());
  png_write_end(scrittore, nullptr);
  png_destroy_write_struct(&scrittore, &info);
  return uscita;
}

// A grey baseline JPEG of `larghezza` × `altezza`, three components.
inline std::string jpeg(std::uint32_t larghezza, std::uint32_t altezza) {
  jpeg_compress_struct info;
  jpeg_error_mgr errori;
  info.err = jpeg_std_error(&errori);
  jpeg_create_compress(&info);
  unsigned char* dati = nullptr;
  unsigned long dimensione = 0;
  jpeg_mem_dest(&info, &dati, &dimensione);
  info.image_width = larghezza;
  info.image_height = altezza;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> riga(std::size_t{larghezza} * 3, 0x80);
  while (info.next_scanline < info.image_height) {
    JSAMPROW puntatore = riga.data();
    jpeg_write_scanlines(&info, &puntatore, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string uscita(reinterpret_cast<char*>(dati), dimensione);
  std::free(dati);
  return uscita;
}

// A grey progressive JPEG of 8 × 8 pixels with 1 + 63 × (1 + `affinamenti`) scans: one DC scan,
// then every AC coefficient alone, sent first without its `affinamenti` lowest bits and then
// refined one bit per scan.
inline std::string jpeg_a_scansioni(int affinamenti) {
  jpeg_compress_struct info;
  jpeg_error_mgr errori;
  info.err = jpeg_std_error(&errori);
  jpeg_create_compress(&info);
  unsigned char* dati = nullptr;
  unsigned long dimensione = 0;
  jpeg_mem_dest(&info, &dati, &dimensione);
  info.image_width = 8;
  info.image_height = 8;
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  std::vector<jpeg_scan_info> scansioni{{1, {0}, 0, 0, 0, 0}};
  for (int coefficiente = 1; coefficiente < 64; ++coefficiente) {
    scansioni.push_back({1, {0}, coefficiente, coefficiente, 0, affinamenti});
    for (int bit = affinamenti; bit > 0; --bit)
      scansioni.push_back({1, {0}, coefficiente, coefficiente, bit, bit - 1});
  }
  info.scan_info = scansioni.data();
  info.num_scans = static_cast<int>(scansioni.size());
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> riga(8);
  while (info.next_scanline < info.image_height) {
    for (std::size_t i = 0; i < riga.size(); ++i)
      riga[i] = static_cast<unsigned char>(i * 31 + info.next_scanline * 17);
    JSAMPROW puntatore = riga.data();
    jpeg_write_scanlines(&info, &puntatore, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string uscita(reinterpret_cast<char*>(dati), dimensione);
  std::free(dati);
  return uscita;
}

// Bit depth and colour type from the IHDR of a PNG.
struct Formato {
  int profondita;
  int tipo_colore;
  bool operator==(const Formato&) const = default;
};
inline Formato formato_png(const std::string& png) {
  return {static_cast<unsigned char>(png.at(24)), static_cast<unsigned char>(png.at(25))};
}

}  // namespace mirvessa::export_::prova
