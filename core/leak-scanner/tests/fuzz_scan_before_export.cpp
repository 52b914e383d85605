// The leak scan on arbitrary UTF-8: no crash, and every finding the scanner places itself lies
// inside the text and holds the text it points at.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "leak_scanner/argomenti.h"
#include "leak_scanner/leak_scanner.h"
#include "shared_types/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t dimensione) {
  using namespace mirvessa;
  const std::string_view testo(reinterpret_cast<const char*>(dati), dimensione);
  if (!utf8::valido(testo)) return 0;
  const leak_scanner::LeakScanResult r = leak_scanner::scan_before_export(testo);
  using leak_scanner::Severita;
  Severita massima = Severita::Nessuna;
  for (const leak_scanner::ResidualFinding& f : r.findings()) {
    if (f.severity != Severita::Avviso && f.severity != Severita::Blocco) std::abort();
    if (f.severity > massima) massima = f.severity;
    const auto [inizio, fine] = f.span;
    if (inizio > fine || fine > testo.size()) std::abort();
    const bool senza_posto =
        f.kind == leak_scanner::KIND_SEGNAPOSTO || f.kind == leak_scanner::KIND_INCOMPLETO;
    if (!senza_posto && testo.substr(inizio, fine - inizio) != f.value) std::abort();
  }
  if (massima != r.max_severity() || r.blocking() != (massima == Severita::Blocco)) std::abort();
  for (const std::string& alterato : leak_scanner::find_malformed_placeholders(testo)) {
    if (alterato.empty() || alterato[0] != '[' || testo.find(alterato) == std::string_view::npos)
      std::abort();
  }
  leak_scanner::argomenti::argomenti_particolari(testo);
  return 0;
}
