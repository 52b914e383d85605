// Differential driver of the document intake: reads file paths from standard input, one per line,
// loads each with documents::load and writes, per file, the text, the warnings, the coverage with
// its gaps, the page count and the format, or the error with its message and gaps, then a line
// "--". The same source builds against any revision, so two can be compared byte for byte.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "documents/documento.h"

int main() {
  std::ios::sync_with_stdio(false);
  using namespace mirvessa;
  std::string percorso;
  std::string uscita;
  while (std::getline(std::cin, percorso)) {
    uscita = percorso + "\n";
    const auto caricato = documents::load(percorso);
    if (caricato) {
      json::Ordinato avvisi = json::Ordinato::array();
      for (const auto& avviso : caricato->avvisi) avvisi.push_back(documents::to_json(avviso));
      uscita += json::scrivi_se_utf8(json::Ordinato(caricato->text)).value_or("testo non UTF-8") + "\n";
      uscita += json::scrivi(avvisi) + "\n";
      uscita += json::scrivi(documents::to_json(caricato->copertura)) + "\n";
      uscita += std::to_string(caricato->pages) + (caricato->pages_estimated ? " stimate " : " contate ") +
                std::to_string(static_cast<int>(caricato->format)) + "\n";
    } else {
      json::Ordinato lacune = json::Ordinato::array();
      for (const auto& lacuna : caricato.error().lacune()) lacune.push_back(documents::to_json(lacuna));
      uscita += "ERRORE " + std::to_string(static_cast<int>(caricato.error().tipo())) + " " +
                json::scrivi(json::Ordinato(caricato.error().testo())) + " " + json::scrivi(lacune) + "\n";
    }
    uscita += "--\n";
    std::fwrite(uscita.data(), 1, uscita.size(), stdout);
  }
  return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
