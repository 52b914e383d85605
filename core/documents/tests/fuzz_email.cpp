// Arbitrary bytes through the e-mail case: the MIME parser, the walk of the parts and attached
// messages, the HTML-to-text walk and the raw-text fallback.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lettori.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view byte(reinterpret_cast<const char*>(data), size);
  const auto documento = mirvessa::documents::carica_email(byte);
  if (documento) (void)documento->text.size();
  return 0;
}
