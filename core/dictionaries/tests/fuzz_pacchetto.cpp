// Arbitrary bytes as a pack file, through the loader's steps: read, open with the test opening
// key, verify with the test key (unsigned packs accepted, so that the content is reached), then
// compile the content and scan a short text with it. Each step answers a value or an error and
// never crashes; a compiled dictionary's findings lie inside the scanned text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "dictionaries/dizionario.h"
#include "dictionaries/pacchetto.h"
#include "pacchetti_di_prova.h"
#include "shared_types/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mirvessa::dictionaries;
  const std::string_view testo(reinterpret_cast<const char*>(data), size);
  auto letto = pacchetto::leggi_pacchetto(testo);
  if (!letto) return 0;
  const mirvessa::crypto::Chiave apertura = prova::chiave_apertura_di_prova();
  if (!pacchetto::decifra_pacchetto(*letto, &apertura)) return 0;
  const std::vector<mirvessa::crypto::firma::ChiavePubblica> fidate = {prova::chiave_pubblica_di_prova()};
  if (!pacchetto::verifica_pacchetto(*letto, fidate, "0.5.0", /*accetta_non_firmati=*/true)) return 0;
  auto dizionario = Dictionary::from_json(letto->contenuto);
  if (!dizionario) return 0;
  DictionarySet insieme;
  if (!insieme.aggiungi(std::move(*dizionario))) std::abort();
  constexpr std::string_view CAMPIONE = "Rif. .... 12345 — città QQZ9\n\tTel....0612 C.F. a..b";
  for (const mirvessa::DetectedEntity& entita : insieme.scan(CAMPIONE)) {
    if (entita.start > entita.end || entita.end > CAMPIONE.size() ||
        !mirvessa::utf8::confine(CAMPIONE, entita.start) || !mirvessa::utf8::confine(CAMPIONE, entita.end))
      std::abort();
  }
  return 0;
}
