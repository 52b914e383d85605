// The brand image preparation on arbitrary bytes: the decoders' limits must hold, and what
// prepares must convert for the PDF.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "export/marchio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t dimensione) {
  using namespace mirvessa::export_;
  const auto preparato = marchio::prepara(std::string_view(reinterpret_cast<const char*>(dati), dimensione));
  if (preparato) {
    const auto rgb = marchio::per_il_pdf(*preparato);
    if (!rgb || rgb->rgb.size() != std::size_t{rgb->larghezza} * rgb->altezza * 3) __builtin_trap();
  }
  return 0;
}
