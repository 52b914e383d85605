// mirvessa-scan: prints the findings of the rule engine on a UTF-8 text, one finding JSON per
// line, in result order. Reads the file named as its argument, or standard input.
//
//   mirvessa-scan [--limite-match N] [file]
//
// --limite-match lowers the pattern match limit (for tests of the limit path).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "detection/detection.h"
#include "shared_types/entity.h"
#include "shared_types/pattern.h"
#include "shared_types/utf8.h"

namespace {

constexpr int ESITO_ERRORE = 1;
constexpr int ESITO_USO = 2;

void uso() {
  std::fputs("uso: mirvessa-scan [--limite-match N] [file]\n", stderr);
}

bool leggi_tutto(std::istream& ingresso, std::string& testo) {
  std::ostringstream contenuto;
  contenuto << ingresso.rdbuf();
  testo = std::move(contenuto).str();
  return !ingresso.bad();
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view percorso;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argomento = argv[i];
    if (argomento == "--limite-match" && i + 1 < argc) {
      char* fine = nullptr;
      const unsigned long limite = std::strtoul(argv[++i], &fine, 10);
      if (*fine != '\0' || limite == 0 || limite > UINT32_MAX) {
        uso();
        return ESITO_USO;
      }
      mirvessa::pattern::imposta_limiti_per_test(static_cast<std::uint32_t>(limite), 0);
    } else if (percorso.empty() && !argomento.starts_with("--")) {
      percorso = argomento;
    } else {
      uso();
      return ESITO_USO;
    }
  }

  std::string testo;
  if (percorso.empty()) {
    std::ios::sync_with_stdio(false);
    if (!leggi_tutto(std::cin, testo)) {
      std::fputs("Impossibile leggere lo standard input\n", stderr);
      return ESITO_ERRORE;
    }
  } else {
    std::ifstream file{std::string(percorso), std::ios::binary};
    if (!file || !leggi_tutto(file, testo)) {
      std::fputs(fmt::format("Impossibile leggere il file {}\n", percorso).c_str(), stderr);
      return ESITO_ERRORE;
    }
  }

  if (const auto byte = mirvessa::utf8::primo_byte_non_valido(testo)) {
    std::fputs(fmt::format("Testo non valido: sequenza UTF-8 non valida al byte {}\n", *byte).c_str(),
               stderr);
    return ESITO_ERRORE;
  }

  const auto trovate = mirvessa::detection::scan_deterministic(testo);
  if (!trovate) {
    std::fputs((trovate.error().testo() + "\n").c_str(), stderr);
    return ESITO_ERRORE;
  }
  // Written in blocks: the JSON of a text dense with findings is many times the text's size.
  constexpr std::size_t BLOCCO = 1 << 20;
  std::string uscita;
  for (const mirvessa::DetectedEntity& entita : *trovate) {
    uscita += mirvessa::scrivi_json(entita);
    uscita += '\n';
    if (uscita.size() >= BLOCCO) {
      std::fwrite(uscita.data(), 1, uscita.size(), stdout);
      uscita.clear();
    }
  }
  std::fwrite(uscita.data(), 1, uscita.size(), stdout);
  return std::fflush(stdout) == 0 ? EXIT_SUCCESS : ESITO_ERRORE;
}
