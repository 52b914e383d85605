// An answer and a mapping from arbitrary bytes: the answer up to the first line feed, then each
// entry as a line with its placeholder and a line with its value. restore_detailed gives the report
// of the per-entry restore, byte for byte, or the same error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pseudonymization/restore.h"
#include "ripristino_per_voce.h"
#include "shared_types/utf8.h"

namespace {

// The next line of `resto`, taken off it; the rest when there is no line feed.
std::string_view riga(std::string_view& resto) {
  const std::size_t fine = resto.find('\n');
  const std::string_view letta = resto.substr(0, fine);
  resto.remove_prefix(fine == std::string_view::npos ? resto.size() : fine + 1);
  return letta;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mirvessa;
  std::string_view resto(reinterpret_cast<const char*>(data), size);
  if (!utf8::valido(resto)) return 0;
  const std::string_view risposta = riga(resto);
  pseudonymization::EntityMapping mapping;
  while (!resto.empty()) {
    const std::string_view placeholder = riga(resto);
    mapping.mappings.push_back({std::string(placeholder), std::string(riga(resto))});
  }
  const auto una_passata = pseudonymization::restore_detailed(risposta, mapping);
  const auto per_voce = pseudonymization::interno::ripristina_voce_per_voce(risposta, mapping);
  if (una_passata.has_value() != per_voce.has_value()) std::abort();
  if (una_passata ? *una_passata != *per_voce : una_passata.error().testo() != per_voce.error().testo())
    std::abort();
  return 0;
}
