// Test PDFs written byte by byte: a hand-written content stream per page (optionally deflated), the
// page resources held directly or by reference, an Info dictionary, an XMP packet and a
// cross-reference table.
#pragma once

#include <zlib.h>

#include <string>
#include <vector>

#include <fmt/format.h>

namespace mirvessa::documents::prova {

struct Pagina {
  std::string contenuto;
  std::string risorse = "<< /Font << /F1 3 0 R >> >>";  // written in the page, unless by_ref
  bool risorse_per_riferimento = false;
  bool compresso = false;
};

struct Pdf {
  std::vector<Pagina> pagine;
  std::string info{};  // the Info dictionary's entries
  std::string xmp{};   // the catalog's Metadata packet, none when empty
  std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
};

inline std::string comprimi(const std::string& dati) {
  uLongf lunghezza = compressBound(dati.size());
  std::string uscita(lunghezza, '\0');
  compress2(reinterpret_cast<Bytef*>(uscita.data()), &lunghezza, reinterpret_cast<const Bytef*>(dati.data()),
            dati.size(), 9);
  uscita.resize(lunghezza);
  return uscita;
}

// The bytes of a PDF with a hand-written content stream per page and a cross-reference table.
inline std::string scrivi(const Pdf& pdf) {
  std::vector<std::string> oggetti = {"<< /Type /Catalog /Pages 2 0 R {} >>", "", pdf.font};
  std::string figli;
  for (const Pagina& pagina : pdf.pagine) {
    const std::size_t numero = oggetti.size() + 1;
    std::string risorse = pagina.risorse;
    if (pagina.risorse_per_riferimento) {
      risorse = fmt::format("{} 0 R", numero + 2);
    }
    oggetti.push_back(
        fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources {} /Contents {} 0 R >>",
                    risorse, numero + 1));
    const std::string dati = pagina.compresso ? comprimi(pagina.contenuto) : pagina.contenuto;
    oggetti.push_back(fmt::format("<< /Length {}{} >>\nstream\n{}\nendstream", dati.size(),
                                  pagina.compresso ? " /Filter /FlateDecode" : "", dati));
    oggetti.push_back(pagina.risorse_per_riferimento ? pagina.risorse : "null");
    figli += fmt::format("{} 0 R ", numero);
  }
  oggetti[1] = fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", figli, pdf.pagine.size());
  std::string metadati;
  if (!pdf.xmp.empty()) {
    oggetti.push_back(fmt::format("<< /Type /Metadata /Subtype /XML /Length {} >>\nstream\n{}\nendstream",
                                  pdf.xmp.size(), pdf.xmp));
    metadati = fmt::format("/Metadata {} 0 R", oggetti.size());
  }
  oggetti[0] = fmt::format("<< /Type /Catalog /Pages 2 0 R {} >>", metadati);
  std::string uscita = "%PDF-1.7\n";
  std::vector<std::size_t> posizioni;
  for (std::size_t i = 0; i < oggetti.size(); ++i) {
    posizioni.push_back(uscita.size());
    uscita += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, oggetti[i]);
  }
  const std::size_t xref = uscita.size();
  uscita += fmt::format("xref\n0 {}\n0000000000 65535 f \n", oggetti.size() + 1);
  for (std::size_t posizione : posizioni) uscita += fmt::format("{:010} 00000 n \n", posizione);
  uscita += fmt::format("trailer\n<< /Size {} /Root 1 0 R /Info << {} >> >>\nstartxref\n{}\n%%EOF\n",
                        oggetti.size() + 1, pdf.info, xref);
  return uscita;
}

}  // namespace mirvessa::documents::prova
