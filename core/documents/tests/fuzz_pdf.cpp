// Arbitrary bytes through the PDF case: the object model, the page gaps, the redaction walk, the
// metadata lookups and the text extractor on a temporary file. It must answer, never crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "lettori.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string percorso = "/tmp/fuzz_pdf-" + std::to_string(::getpid()) + ".pdf";
  const std::string_view byte(reinterpret_cast<const char*>(data), size);
  if (std::FILE* file = std::fopen(percorso.c_str(), "wb")) {
    std::fwrite(byte.data(), 1, byte.size(), file);
    std::fclose(file);
  }
  const auto documento = mirvessa::documents::carica_pdf(byte, percorso);
  if (documento) (void)documento->text.size();
  return 0;
}
