// Images and EXIF blocks written by the tests themselves: tiny pictures through leptonica, headers
// by hand where only the dimensions matter, EXIF fields through exiv2.
#pragma once

#include <leptonica/allheaders.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace mirvessa::documents::prova {

// A w × h RGB picture where each pixel's colour is given by `colore(x, y)` as 0xRRGGBB.
inline std::string immagine(l_int32 formato, int larghezza, int altezza,
                            const std::function<std::uint32_t(int, int)>& colore) {
  PIX* pix = pixCreate(larghezza, altezza, 32);
  for (int y = 0; y < altezza; ++y) {
    for (int x = 0; x < larghezza; ++x) {
      const std::uint32_t c = colore(x, y);
      pixSetRGBPixel(pix, x, y, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    }
  }
  l_uint8* dati = nullptr;
  size_t lunghezza = 0;
  const l_int32 esito = formato == IFF_TIFF ? pixWriteMemTiff(&dati, &lunghezza, pix, IFF_TIFF_ZIP)
                                            : pixWriteMem(&dati, &lunghezza, pix, formato);
  pixDestroy(&pix);
  std::string byte = esito == 0 ? std::string(reinterpret_cast<char*>(dati), lunghezza) : std::string();
  lept_free(dati);
  return byte;
}

inline std::string immagine(l_int32 formato, int larghezza = 4, int altezza = 2) {
  return immagine(formato, larghezza, altezza, [](int, int) { return 0x808080u; });
}

// A TIFF of one grey page per (width, height), written by leptonica.
inline std::string tiff_di_pagine(const std::vector<std::pair<int, int>>& pagine) {
  PIXA* pixa = pixaCreate(static_cast<l_int32>(pagine.size()));
  for (const auto& [larghezza, altezza] : pagine) {
    PIX* pix = pixCreate(larghezza, altezza, 8);
    pixSetAllArbitrary(pix, 128);
    pixaAddPix(pixa, pix, L_INSERT);
  }
  l_uint8* dati = nullptr;
  size_t lunghezza = 0;
  const l_int32 esito = pixaWriteMemMultipageTiff(&dati, &lunghezza, pixa);
  pixaDestroy(&pixa);
  std::string byte = esito == 0 ? std::string(reinterpret_cast<char*>(dati), lunghezza) : std::string();
  lept_free(dati);
  return byte;
}

// A one-page TIFF of w × h whose own orientation field is `orientamento`.
inline std::string tiff_orientato(int larghezza, int altezza, int orientamento) {
  PIX* pix = pixCreate(larghezza, altezza, 32);
  NUMA* etichette = numaCreate(1);
  numaAddNumber(etichette, 274);  // Orientation
  SARRAY* valori = sarrayCreate(1);
  sarrayAddString(valori, std::to_string(orientamento).c_str(), L_COPY);
  SARRAY* tipi = sarrayCreate(1);
  sarrayAddString(tipi, "l_uint16", L_COPY);
  l_uint8* dati = nullptr;
  size_t lunghezza = 0;
  const l_int32 esito =
      pixWriteMemTiffCustom(&dati, &lunghezza, pix, IFF_TIFF_ZIP, etichette, valori, tipi, nullptr);
  pixDestroy(&pix);
  numaDestroy(&etichette);
  sarrayDestroy(&valori);
  sarrayDestroy(&tipi);
  std::string byte = esito == 0 ? std::string(reinterpret_cast<char*>(dati), lunghezza) : std::string();
  lept_free(dati);
  return byte;
}

// The signature and IHDR chunk of a PNG: enough for the header reader, nothing to decode.
inline std::string intestazione_png(std::uint32_t larghezza, std::uint32_t altezza) {
  std::string byte("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (std::uint32_t valore : {larghezza, altezza}) {
    for (int spostamento = 24; spostamento >= 0; spostamento -= 8)
      byte += static_cast<char>((valore >> spostamento) & 0xFF);
  }
  byte += std::string("\x08\x02\0\0\0\0\0\0\0", 9);         // 8-bit RGB, then a CRC nobody checks
  byte += std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12);  // the reader wants at least 40 bytes
  return byte;
}

// The image with its EXIF block edited by `modifica`.
inline std::string con_exif(const std::string& byte, const std::function<void(Exiv2::ExifData&)>& modifica) {
  auto immagine = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(byte.data()),
                                            static_cast<long>(byte.size()));
  immagine->readMetadata();
  Exiv2::ExifData exif = immagine->exifData();
  modifica(exif);
  immagine->setExifData(exif);
  immagine->writeMetadata();
  Exiv2::BasicIo& io = immagine->io();
  io.seek(0, Exiv2::BasicIo::beg);
  Exiv2::DataBuf dati = io.read(static_cast<long>(io.size()));
  return std::string(reinterpret_cast<const char*>(dati.pData_), static_cast<std::size_t>(dati.size_));
}

inline void imposta(Exiv2::ExifData& exif, const char* chiave, Exiv2::TypeId tipo, std::string_view byte) {
  auto valore = Exiv2::Value::create(tipo);
  valore->read(reinterpret_cast<const Exiv2::byte*>(byte.data()), static_cast<long>(byte.size()),
               Exiv2::littleEndian);
  exif.add(Exiv2::ExifKey(chiave), valore.get());
}

inline void razionali(Exiv2::ExifData& exif, const char* chiave,
                      std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> valori) {
  Exiv2::URationalValue valore;
  for (const auto& razionale : valori) valore.value_.push_back(razionale);
  exif.add(Exiv2::ExifKey(chiave), &valore);
}

}  // namespace mirvessa::documents::prova
