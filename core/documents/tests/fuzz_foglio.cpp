// Arbitrary bytes through the spreadsheet case: the content decides the reader (xlsx, xlsb, ods
// over the package layer, xls over the compound-file layer), which must answer with a document or
// an error, never crash or run away.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lettori.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view byte(reinterpret_cast<const char*>(data), size);
  const auto documento = mirvessa::documents::carica_foglio(byte, "fuzz.xlsx");
  if (documento) (void)documento->text.size();
  return 0;
}
