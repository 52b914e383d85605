/*
 * Opens a PDF with qpdf and copies out, page by page, the decoded content stream, the text lines a
 * regular expression finds in it and the names of its layers, so that callers need no qpdf types.
 */
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <regex>

#include "pdf_letto.h"

namespace mirvessa::export_::prova {

PdfLetto leggi_pdf(const std::filesystem::path& file) {
  // Matches one fixed sequence of operators and number forms; text written in another way is not
  // collected. The dot stops at a line end, so the greedy group cannot run into the next line.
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
    // The iterators point into letta.contenuto, which must stay unchanged until the loop ends;
    // letta is moved only afterwards.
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

}  // namespace mirvessa::export_::prova
