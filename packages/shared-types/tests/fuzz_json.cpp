// Arbitrary bytes through the strict JSON reader: it must answer with a tree or an error, never crash,
// and wiping an accepted tree must be safe.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shared_types/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view testo(reinterpret_cast<const char*>(data), size);
  auto valore = mirvessa::json::analizza(testo);
  if (valore) valore->azzera();
  return 0;
}
