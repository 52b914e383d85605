// Arbitrary text through the XML helpers: paragraphs, attribute lists and pairs must come back (or
// be absent) for any input, never crash, and stay within the input's size order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "documents/ooxml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ooxml = mirvessa::documents::ooxml;
  const std::string_view testo(reinterpret_cast<const char*>(data), size);
  std::size_t prodotti = 0;
  if (const auto paragrafi = ooxml::paragrafi(testo, "p", "t")) {
    for (const auto& paragrafo : *paragrafi) prodotti += paragrafo.size();
  }
  for (const auto& lista : ooxml::attributi_di(testo, "a")) {
    for (const auto& [chiave, valore] : lista) prodotti += chiave.size() + valore.size();
  }
  for (const auto& [nome, valore] : ooxml::coppie(testo)) prodotti += nome.size() + valore.size();
  // Decoding replaces each bad byte by at most three bytes, references only shrink and the pairs are
  // capped: nothing may grow faster than the input.
  if (prodotti > 3 * size + 3 * size + ooxml::LIMITE_COPPIE_PER_BYTE * size + ooxml::LIMITE_COPPIE_BASE) {
    std::abort();
  }
  return 0;
}
