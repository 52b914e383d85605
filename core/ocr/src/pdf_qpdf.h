// The PDF walk over qpdf, reached from the engine. Valid C++17 (see pdf_qpdf.cpp).
#pragma once

#include <cstddef>
#include <string>

#include "ocr/flusso_immagine.h"

namespace mirvessa::ocr::pdf {

// Forms nested deeper than this are not entered.
constexpr int PROFONDITA_FORME = 8;

class Visitatore {
 public:
  virtual ~Visitatore() = default;
  // Called once per page, in page order, before its images. `risorse_lette` is false when the
  // page's resources could not be determined; no image of the page follows then.
  virtual void pagina(std::size_t numero, bool risorse_lette) = 0;
  // An image of the current page; `flusso`'s data functions are valid during the call only.
  // Returns false to stop the walk.
  virtual bool immagine(const FlussoImmagine& flusso) = 0;
};

struct EsitoPercorso {
  bool aperto = false;
  std::string errore;  // the reader's text when the file could not be opened or parsed
};

// Opens the file and visits every page's images: resources held, referenced or inherited, each
// form object once per page up to PROFONDITA_FORME levels. Never throws.
EsitoPercorso percorri(const std::string& percorso, Visitatore& visitatore);

}  // namespace mirvessa::ocr::pdf
