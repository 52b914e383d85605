// Arbitrary bytes through the spreadsheet case: the content decides the reader (xlsx, xlsb, ods
// over the package layer, xls over the compound-file layer), which must answer with a document or
// an error, never crash or run away.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lettori.h"

// libgsf's compound-file reader drops directory entries it had made when it gives up on a damaged
// directory (inside gsf_infile_msole_new, which then fails); the caller has nothing to free. The
// suppression names the library, which matches without a symbolizer; the libraries have no frame
// pointers, so only the slow unwinder reaches its frames.
extern "C" const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgsf-1.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view byte(reinterpret_cast<const char*>(data), size);
  const auto documento = mirvessa::documents::carica_foglio(byte, "fuzz.xlsx");
  if (documento) (void)documento->text.size();
  return 0;
}
