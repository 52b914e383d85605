// Differential driver of the reading of PDF page content: reads contents from standard input, each
// as a line with its length in bytes followed by that many bytes, parses each into operations as
// the redaction walk and the page gaps do, and writes every operation (operator, operands with
// their kind, number and bytes, the count of operands and whether the ones not kept were numbers,
// whether it could be read), then whether the content could be parsed and a line "--". The same
// source builds against any revision, so two can be compared byte for byte.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "modello_pdf.h"

namespace {

// Whether the operation could be read whole: revisions whose operations say so, and the others,
// whose every operation is.
template <typename Operazione>
bool leggibile(const Operazione& operazione) {
  if constexpr (requires { operazione.leggibile; }) {
    return operazione.leggibile;
  } else {
    return true;
  }
}

void esadecimale(std::string& uscita, std::string_view byte) {
  static constexpr char CIFRE[] = "0123456789abcdef";
  for (const char c : byte) {
    uscita += CIFRE[static_cast<unsigned char>(c) >> 4];
    uscita += CIFRE[static_cast<unsigned char>(c) & 0xF];
  }
}

void valore(std::string& uscita, const mirvessa::documents::pdf::Valore& v) {
  char numero[32];
  std::snprintf(numero, sizeof numero, "%a", static_cast<double>(v.numero));
  uscita += std::to_string(static_cast<int>(v.tipo));
  uscita += ':';
  uscita += numero;
  uscita += ':';
  esadecimale(uscita, std::string_view(v.byte));
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  mirvessa::documents::pdf::Documento documento;
  mirvessa::documents::pdf::Pagine pagine(documento.qpdf());
  std::string riga;
  std::string contenuto;
  std::string uscita;
  while (std::getline(std::cin, riga)) {
    const std::size_t lunghezza = std::strtoull(riga.c_str(), nullptr, 10);
    contenuto.resize(lunghezza);
    if (!std::cin.read(contenuto.data(), static_cast<std::streamsize>(lunghezza))) return EXIT_FAILURE;
    uscita.clear();
    const bool letto =
        pagine.per_ogni_operazione(contenuto, [&](const mirvessa::documents::pdf::Operazione& operazione) {
          esadecimale(uscita, std::string_view(operazione.operatore));
          for (const auto& operando : operazione.operandi) {
            uscita += ' ';
            valore(uscita, operando);
            if (operando.tipo == mirvessa::documents::pdf::Valore::Tipo::array) {
              uscita += '[';
              for (const auto& elemento : operando.elementi) {
                uscita += ' ';
                valore(uscita, elemento);
              }
              uscita += " ]";
            }
          }
          uscita += " #" + std::to_string(operazione.numero_operandi);
          uscita += operazione.scartati_tutti_numeri ? " n" : " x";
          uscita += leggibile(operazione) ? " l\n" : " i\n";
          return true;
        });
    uscita += letto ? "letto\n--\n" : "non letto\n--\n";
    std::fwrite(uscita.data(), 1, uscita.size(), stdout);
  }
  return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
