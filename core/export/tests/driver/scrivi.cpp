// Writes one export file for the shell checks of this directory:
//   scrivi testo <file>   a short plain text
//   scrivi docx <file>    a DOCX with a brand image, headings, a list, a table and characters that
//                         XML forbids
#include <cstdio>
#include <string_view>

#include "export/documento.h"
#include "immagini_di_prova.h"

int main(int argc, char** argv) {
  using namespace mirvessa::export_;
  if (argc != 3) {
    std::fputs("uso: scrivi testo|docx <file>\n", stderr);
    return 2;
  }
  const std::string_view tipo = argv[1];
  std::expected<void, ExportError> esito;
  if (tipo == "testo") {
    esito = esporta_testo("prova di scrittura\n", argv[2]);
  } else {
    const Documento documento{
        "Relazione \u2014 \u20ac",
        {Titolo{1, "Sintesi"},
         Paragrafo{"uno\x0c"
                   "due\x01tre"},
         Elenco{{"primo", "secondo"}}, Tabella{{"Colonna", "Altra"}, {{"a", "", "c"}, {}}}},
        std::nullopt};
    esito = esporta(documento.con_marchio(prova::png(600, 120)), FormatoDocumento::Docx, argv[2]);
  }
  if (!esito) {
    std::fprintf(stderr, "%s\n", esito.error().testo().c_str());
    return 1;
  }
  return 0;
}
