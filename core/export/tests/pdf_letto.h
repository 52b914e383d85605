// A PDF written by the export read back with qpdf: each page's content stream, the text objects
// in it and the names of its optional-content groups.
//
// qpdf's headers stay in pdf_letto_qpdf.cpp, compiled as C++17; this header is valid C++17 too.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace mirvessa::export_::prova {

struct RigaLetta {
  int carattere = 0;       // 1: Helvetica, 2: Helvetica-Bold
  std::string dimensione;  // as written
  std::string x, y;        // points, as written
  std::string testo;       // the literal string's bytes, escapes kept
  bool operator==(const RigaLetta& altra) const {
    return carattere == altra.carattere && dimensione == altra.dimensione && x == altra.x && y == altra.y &&
           testo == altra.testo;
  }
};

struct PaginaLetta {
  std::string contenuto;
  std::vector<RigaLetta> righe;
  std::vector<std::string> livelli;  // /Name of each group in /Properties
};

struct PdfLetto {
  std::vector<PaginaLetta> pagine;
  std::size_t gruppi_nel_catalogo = 0;
};

// Throws qpdf's exception when the file does not parse.
PdfLetto leggi_pdf(const std::filesystem::path& file);

// Exit status and standard output of a shell command.
struct Uscita {
  int stato = -1;
  std::string testo;
};
inline Uscita esegui(const std::string& comando) {
  Uscita uscita;
  FILE* tubo = ::popen(comando.c_str(), "r");
  if (tubo == nullptr) return uscita;
  char blocco[4096];
  for (std::size_t letti; (letti = std::fread(blocco, 1, sizeof blocco, tubo)) > 0;)
    uscita.testo.append(blocco, letti);
  uscita.stato = ::pclose(tubo);
  return uscita;
}

}  // namespace mirvessa::export_::prova
