// Differential driver: reads texts from standard input, each as a line with its length in bytes
// followed by that many bytes, scans each with the rule engine and writes, per text, its findings
// as JSON lines and then a line "--" (or "ERRORE <message>" when the scan failed). The same
// source builds against any revision of the engine, so two revisions can be compared byte for byte.
//
// With --da-tabella each text goes through the first stage of the detection command instead
// (scan_da_tabella: the rules, the labelled codici fiscali, the tables), whose findings are
// written as above, then a line "annunciati" and every labelled codice fiscale the text holds,
// those the rules cover too, in their order.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "detection/da_scansione.h"
#include "detection/da_tabella.h"
#include "detection/detection.h"
#include "shared_types/entity.h"
#include "shared_types/utf8.h"

int main(int argc, char** argv) {
  const bool da_tabella = argc > 1 && std::strcmp(argv[1], "--da-tabella") == 0;
  std::ios::sync_with_stdio(false);
  std::string riga;
  std::string testo;
  std::string uscita;
  while (std::getline(std::cin, riga)) {
    const std::size_t lunghezza = std::strtoull(riga.c_str(), nullptr, 10);
    testo.resize(lunghezza);
    if (!std::cin.read(testo.data(), static_cast<std::streamsize>(lunghezza))) return EXIT_FAILURE;
    uscita.clear();
    if (mirvessa::utf8::primo_byte_non_valido(testo)) {
      uscita += "NON VALIDO\n";
    } else if (const auto trovate = da_tabella ? mirvessa::detection::da_tabella::scan_da_tabella(testo)
                                               : mirvessa::detection::scan_deterministic(testo);
               !trovate) {
      uscita += "ERRORE " + trovate.error().testo() + "\n";
    } else {
      for (const mirvessa::DetectedEntity& e : *trovate) {
        uscita += mirvessa::scrivi_json(e);
        uscita += '\n';
      }
      if (da_tabella) {
        uscita += "annunciati\n";
        for (const mirvessa::DetectedEntity& e :
             mirvessa::detection::da_scansione::codici_fiscali_annunciati(testo)) {
          uscita += mirvessa::scrivi_json(e);
          uscita += '\n';
        }
      }
    }
    uscita += "--\n";
    std::fwrite(uscita.data(), 1, uscita.size(), stdout);
  }
  return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
