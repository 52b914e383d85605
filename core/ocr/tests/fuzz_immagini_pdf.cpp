// The PDF walk and the image decoder on hostile files: every image found is decoded (not read
// by the engine), under the same limits as a real reading.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ocr/motore.h"
#include "pdf_qpdf.h"

namespace {

class Decodificatore : public mirvessa::ocr::pdf::Visitatore {
 public:
  void pagina(std::size_t, bool) override {}
  bool immagine(const mirvessa::ocr::FlussoImmagine& flusso) override {
    (void)mirvessa::ocr::decodifica_immagine(flusso);
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t lunghezza) {
  static const std::string percorso = "/tmp/mirvessa_fuzz_immagini_" + std::to_string(::getpid()) + ".pdf";
  std::FILE* file = std::fopen(percorso.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (lunghezza > 0 && std::fwrite(dati, 1, lunghezza, file) != lunghezza) std::abort();
  std::fclose(file);
  Decodificatore decodificatore;
  mirvessa::ocr::pdf::percorri(percorso, decodificatore);
  return 0;
}
