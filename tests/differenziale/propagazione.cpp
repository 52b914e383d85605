// Differential driver of name propagation: reads cases from standard input and writes, per case,
// the propagated findings as JSON lines and then a line "--". A case is a line "<bytes> <k>", the
// text of that many bytes and a line feed, then k findings, each a line "<category> <source>
// <start> <end> <bytes>" (category and source by their number) followed by its value of that many
// bytes and a line feed. The same source builds against any revision, so two can be compared byte
// for byte.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "detection/propagazione.h"
#include "shared_types/entity.h"
#include "shared_types/utf8.h"

namespace {

bool leggi_byte(std::string& destinazione, std::size_t quanti) {
  destinazione.resize(quanti);
  return static_cast<bool>(std::cin.read(destinazione.data(), static_cast<std::streamsize>(quanti)));
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string riga;
  std::string testo;
  std::string uscita;
  while (std::getline(std::cin, riga)) {
    std::istringstream intestazione(riga);
    std::size_t lunghezza = 0;
    std::size_t quante = 0;
    if (!(intestazione >> lunghezza >> quante) || !leggi_byte(testo, lunghezza) || std::cin.get() != '\n')
      return EXIT_FAILURE;
    std::vector<mirvessa::DetectedEntity> entita;
    for (std::size_t i = 0; i < quante; ++i) {
      if (!std::getline(std::cin, riga)) return EXIT_FAILURE;
      std::istringstream campi(riga);
      int categoria = 0;
      int sorgente = 0;
      std::size_t byte_valore = 0;
      mirvessa::DetectedEntity e;
      if (!(campi >> categoria >> sorgente >> e.start >> e.end >> byte_valore)) return EXIT_FAILURE;
      if (!leggi_byte(e.original_value, byte_valore) || std::cin.get() != '\n') return EXIT_FAILURE;
      e.id = "in_" + std::to_string(i);
      e.category = static_cast<mirvessa::EntityCategory>(categoria);
      e.source = static_cast<mirvessa::DetectionSource>(sorgente);
      entita.push_back(std::move(e));
    }
    uscita.clear();
    if (!mirvessa::utf8::valido(testo)) {
      uscita += "NON VALIDO\n";
    } else {
      for (const mirvessa::DetectedEntity& e :
           mirvessa::detection::propagazione::propaga_nomi(testo, entita)) {
        uscita += mirvessa::scrivi_json(e);
        uscita += '\n';
      }
    }
    uscita += "--\n";
    std::fwrite(uscita.data(), 1, uscita.size(), stdout);
  }
  return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
