// Arbitrary bytes through the PPTX reader: package limits, relationships, slides, notes, comments
// and the metadata block.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "documents/pptx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view byte(reinterpret_cast<const char*>(data), size);
  const auto documento = mirvessa::documents::pptx::carica(byte);
  if (documento) (void)documento->text.size();
  return 0;
}
