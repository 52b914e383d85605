// Arbitrary bytes as a recogniser's answer line, and as the text of a finding: the reader answers
// with a record or an error, the conversion keeps its spans inside the entities it was given, and
// the capitals rewrite keeps the length in bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "detection/generic_ner.h"
#include "detection/maiuscolo.h"
#include "detection/sessione_ner.h"
#include "shared_types/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mirvessa;
  const std::string_view testo(reinterpret_cast<const char*>(data), size);
  if (auto risposta = detection::leggi_risposta(testo); risposta && risposta->entita) {
    for (const DetectedEntity& trovata : detection::converti_entita(*risposta->entita)) {
      if (trovata.end < trovata.start) std::abort();
    }
  }
  if (!utf8::valido(testo)) return 0;
  if (auto riscritto = detection::riscrivi_maiuscole(testo); riscritto && riscritto->size() != testo.size()) {
    std::abort();
  }
  const detection::TaglioNome taglio = detection::taglia_al_nome(testo);
  if (taglio.lunghezza > testo.size() || !utf8::confine(testo, taglio.lunghezza)) std::abort();
  detection::e_una_forma_di_nome(testo);
  detection::e_solo_struttura_del_documento(testo);
  return 0;
}
