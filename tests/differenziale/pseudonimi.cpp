// Differential driver of pseudonymisation: reads cases from standard input and writes, per case,
// the protected text and the mapping's entries, then a line "--". A case is a line "<bytes> <k> <m>",
// the text of that many bytes and a line feed, k findings as lines "<category> <start> <end>" (the
// category by its number, the value the text of the span), then m entries of the mapping to
// continue, each a line "<bytes> <bytes>" followed by the placeholder and the original value, each
// with a line feed. The same source builds against any revision, so two can be compared byte for
// byte.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "pseudonymization/pseudonymize.h"

namespace {

bool leggi_byte(std::string& destinazione, std::size_t quanti) {
  destinazione.resize(quanti);
  return static_cast<bool>(std::cin.read(destinazione.data(), static_cast<std::streamsize>(quanti))) &&
         std::cin.get() == '\n';
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  using namespace mirvessa;
  std::string riga;
  std::string testo;
  std::string uscita;
  while (std::getline(std::cin, riga)) {
    std::istringstream intestazione(riga);
    std::size_t lunghezza = 0;
    std::size_t quante = 0;
    std::size_t voci = 0;
    if (!(intestazione >> lunghezza >> quante >> voci) || !leggi_byte(testo, lunghezza)) return EXIT_FAILURE;
    std::vector<DetectedEntity> entita;
    for (std::size_t i = 0; i < quante; ++i) {
      if (!std::getline(std::cin, riga)) return EXIT_FAILURE;
      std::istringstream campi(riga);
      int categoria = 0;
      DetectedEntity e;
      if (!(campi >> categoria >> e.start >> e.end)) return EXIT_FAILURE;
      e.category = static_cast<EntityCategory>(categoria);
      if (e.start <= e.end && e.end <= testo.size())
        e.original_value = testo.substr(e.start, e.end - e.start);
      entita.push_back(std::move(e));
    }
    pseudonymization::EntityMapping mapping;
    for (std::size_t i = 0; i < voci; ++i) {
      if (!std::getline(std::cin, riga)) return EXIT_FAILURE;
      std::istringstream campi(riga);
      std::size_t byte_placeholder = 0;
      std::size_t byte_valore = 0;
      if (!(campi >> byte_placeholder >> byte_valore)) return EXIT_FAILURE;
      pseudonymization::MappingEntry voce;
      if (!leggi_byte(voce.placeholder, byte_placeholder) || !leggi_byte(voce.original_value, byte_valore))
        return EXIT_FAILURE;
      mapping.mappings.push_back(std::move(voce));
    }
    const auto protetto = pseudonymization::pseudonymize_da(testo, entita, mapping);
    uscita = std::to_string(protetto.testo.size()) + "\n" + protetto.testo + "\n";
    for (const auto& voce : protetto.mapping.mappings) {
      uscita += std::to_string(voce.placeholder.size()) + " " + voce.placeholder + " " +
                std::to_string(voce.original_value.size()) + " " + voce.original_value + "\n";
    }
    uscita += "--\n";
    std::fwrite(uscita.data(), 1, uscita.size(), stdout);
  }
  return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
