// A PDF written by the export read back with qpdf: each page's content stream, the text objects
// in it, its optional-content groups and whether it draws the brand image.
#pragma once

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace mirvessa::esportazione::prova {

struct RigaLetta {
  int carattere = 0;       // 1: Helvetica, 2: Helvetica-Bold
  std::string dimensione;  // as written
  std::string x, y;        // points, as written
  std::string testo;       // the literal string's bytes, escapes kept
  bool operator==(const RigaLetta&) const = default;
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

inline PdfLetto leggi_pdf(const std::filesystem::path& file) {
  static const std::regex RIGA(R"(BT /F(\d) ([0-9.]+) Tf ([0-9.]+) ([0-9.]+) Td \((.*)\) Tj ET)");
  QPDF documento;
  documento.processFile(file.c_str());
  PdfLetto letto;
  letto.gruppi_nel_catalogo =
      static_cast<std::size_t>(documento.getRoot().getKey("/OCProperties").getKey("/OCGs").getArrayNItems());
  for (QPDFPageObjectHelper& pagina : QPDFPageDocumentHelper(documento).getAllPages()) {
    QPDFObjectHandle oggetto = pagina.getObjectHandle();
    PaginaLetta letta;
    auto dati = oggetto.getKey("/Contents").getStreamData(qpdf_dl_all);
    letta.contenuto.assign(reinterpret_cast<const char*>(dati->getBuffer()), dati->getSize());
    for (std::sregex_iterator i(letta.contenuto.begin(), letta.contenuto.end(), RIGA), fine; i != fine; ++i) {
      letta.righe.push_back({std::stoi((*i)[1]), (*i)[2], (*i)[3], (*i)[4], (*i)[5]});
    }
    QPDFObjectHandle proprieta = oggetto.getKey("/Resources").getKey("/Properties");
    for (const std::string& chiave : proprieta.getKeys()) {
      letta.livelli.push_back(proprieta.getKey(chiave).getKey("/Name").getUTF8Value());
    }
    letto.pagine.push_back(std::move(letta));
  }
  return letto;
}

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

}  // namespace mirvessa::esportazione::prova
