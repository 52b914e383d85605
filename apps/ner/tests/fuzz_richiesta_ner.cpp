// The request reader and the rules on any bytes: one answer line, valid JSON, and entities that
// lie inside the text on character boundaries, in order, never overlapping.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ner/lessico.h"
#include "ner/protocollo.h"
#include "ner/riconoscitore.h"
#include "shared_types/errore.h"
#include "shared_types/json.h"
#include "shared_types/utf8.h"

namespace {

const mirvessa::ner::Lessico& lessico() {
  // Loaded on the first call and kept for the life of the process, so later inputs don't pay for
  // reading the data again.
  static const mirvessa::ner::Lessico LESSICO = [] {
    auto caricato = mirvessa::ner::Lessico::carica(MIRVESSA_NER_DATI);
    if (!caricato) mirvessa::invariante_violata(caricato.error().testo());
    return std::move(*caricato);
  }();
  return LESSICO;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t dimensione) {
  using namespace mirvessa;
  const std::string_view ingresso(reinterpret_cast<const char*>(dati), dimensione);
  const std::string risposta = ner::rispondi(lessico(), ingresso);
  if (risposta.find('\n') != std::string::npos || !json::analizza(risposta))
    invariante_violata("risposta non su una riga JSON");
  // Offsets are checked against character boundaries, which mean something only in valid UTF-8;
  // other bytes end here, after the answer line has been checked.
  if (!utf8::valido(ingresso)) return 0;
  const auto entita = ner::riconosci(lessico(), ingresso);
  if (!entita) return 0;
  std::size_t fine_precedente = 0;
  for (const ner::Entita& e : *entita) {
    // An entity may start where the last one ended: after 0-5, a start of 5 passes and 4 fails.
    // Empty entities fail too. The range tests come first, so that `confine` and `substr` get only
    // offsets within the text.
    if (e.inizio < fine_precedente || e.fine <= e.inizio || e.fine > ingresso.size() ||
        !utf8::confine(ingresso, e.inizio) || !utf8::confine(ingresso, e.fine) ||
        ingresso.substr(e.inizio, e.fine - e.inizio) != e.testo)
      invariante_violata("entità fuori posto");
    fine_precedente = e.fine;
  }
  return 0;
}
