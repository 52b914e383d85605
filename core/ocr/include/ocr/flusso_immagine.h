// One image of a PDF page as the PDF walk hands it to the decoder: what its dictionary says, and
// access to its data while the walk stands on it.
//
// Valid C++17: the walk that fills it talks to qpdf, whose headers need that standard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvessa::ocr {

enum class FamigliaColore : std::uint8_t {
  Assente,  // no "ColorSpace": colour or grey by the amount of data
  Grigio,
  Rgb,
  Cmyk,
  Indicizzato,
  NonSupportato,
};

// Samples a pixel: 1 for grey and for an index into a palette, 3 for RGB, 4 for CMYK, 0 otherwise.
inline std::size_t componenti(FamigliaColore famiglia) {
  switch (famiglia) {
    case FamigliaColore::Grigio:
    case FamigliaColore::Indicizzato:
      return 1;
    case FamigliaColore::Rgb:
      return 3;
    case FamigliaColore::Cmyk:
      return 4;
    case FamigliaColore::Assente:
    case FamigliaColore::NonSupportato:
      return 0;
  }
  return 0;
}

struct SpazioColore {
  FamigliaColore famiglia = FamigliaColore::Assente;
  // For Indicizzato: the base family (Grigio, Rgb or Cmyk), the highest index and the palette,
  // one byte per base component and entry.
  FamigliaColore base = FamigliaColore::Assente;
  std::int64_t indice_massimo = 0;
  std::string tavolozza{};
};

// Decoded stream data, or why it could not be decoded.
struct DatiFlusso {
  bool riuscito = false;
  std::string dati;
  std::string errore;
};

struct FlussoImmagine {
  // "Filter" as a list of names, in order; invalid UTF-8 replaced.
  std::vector<std::string> filtri;
  std::optional<std::int64_t> larghezza;
  std::optional<std::int64_t> altezza;
  std::optional<std::int64_t> bit_per_componente;
  bool maschera = false;  // "ImageMask" true: one bit per pixel, no colour space
  SpazioColore colore;
  std::vector<double> decodifica;  // the "Decode" array's numbers
  // The data through every general filter (predictors included), stopping once `limite` bytes
  // are out: a compressed bomb is never inflated past what the image can use.
  std::function<DatiFlusso(std::size_t limite)> decodificati;
  // The stored bytes, still encoded (a JPEG file for DCTDecode).
  std::function<DatiFlusso()> grezzi;
};

}  // namespace mirvessa::ocr
