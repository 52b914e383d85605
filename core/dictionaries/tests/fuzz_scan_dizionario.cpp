// Arbitrary UTF-8 text through the tolerant normalisation and a scan with fixed patterns: the
// position map has one entry per normalised byte and a last one equal to the text's length,
// never decreases and lands on character boundaries; findings lie on character boundaries of
// the text and overlap none of the others.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "dictionaries/dizionario.h"
#include "dictionaries/tolleranza.h"
#include "shared_types/utf8.h"

namespace {

const mirvessa::dictionaries::DictionarySet& insieme() {
  static const mirvessa::dictionaries::DictionarySet fisso = [] {
    mirvessa::dictionaries::DictionarySet risultato;
    auto dizionario = mirvessa::dictionaries::Dictionary::from_json(
        R"({"id":"f","name":"F","version":"1","language":"it","description":"","patterns":[)"
        R"j({"id":"rif","label":"L","category":"NumeroPratica","regex":"Rif\\. (\\d+)","confidence":"High"},)j"
        R"({"id":"vuoto","label":"L","category":"Nome","regex":"x*","confidence":"Low"},)"
        R"j({"id":"parola","label":"L","category":"Cognome","regex":"\\p{L}+( \\p{L}+)?","confidence":"Medium"}]})j");
    if (!dizionario || !risultato.aggiungi(std::move(*dizionario))) std::abort();
    return risultato;
  }();
  return fisso;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mirvessa;
  const std::string_view testo(reinterpret_cast<const char*>(data), size);
  if (!utf8::valido(testo)) return 0;
  const dictionaries::tolleranza::TestoNormalizzato normalizzato =
      dictionaries::tolleranza::normalizza(testo);
  const std::vector<std::uint64_t>& mappa = normalizzato.mappa;
  if (mappa.size() != normalizzato.testo.size() + 1 || mappa.back() != testo.size()) std::abort();
  for (std::size_t k = 0; k < normalizzato.testo.size(); ++k) {
    if (mappa[k] > mappa[k + 1]) std::abort();
    if (utf8::confine(normalizzato.testo, k) && !utf8::confine(testo, mappa[k])) std::abort();
  }
  const std::vector<DetectedEntity> trovate = insieme().scan(testo);
  for (std::size_t i = 0; i < trovate.size(); ++i) {
    const DetectedEntity& entita = trovate[i];
    if (entita.start > entita.end || entita.end > testo.size() || !utf8::confine(testo, entita.start) ||
        !utf8::confine(testo, entita.end) ||
        entita.original_value != testo.substr(entita.start, entita.end - entita.start))
      std::abort();
    if (i > 0 && trovate[i - 1].start > entita.start) std::abort();
    for (std::size_t j = 0; j < i; ++j) {
      if (trovate[j].start < entita.end && entita.start < trovate[j].end) std::abort();
    }
  }
  return 0;
}
