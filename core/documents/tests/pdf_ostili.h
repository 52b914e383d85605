// Hostile PDFs written object by object: a page tree with a loop, pages that share one content
// stream, a page whose content passes the cap. Shared by the intake's tests and benchmark and by the
// loading command's tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "pdf_di_prova.h"

namespace mirvessa::documents::prova {

// The objects in order (object 1 the catalog) with a cross-reference table.
inline std::string pdf_da_oggetti(const std::vector<std::string>& oggetti) {
  std::string uscita = "%PDF-1.7\n";
  std::vector<std::size_t> posizioni;
  for (std::size_t i = 0; i < oggetti.size(); ++i) {
    posizioni.push_back(uscita.size());
    uscita += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, oggetti[i]);
  }
  const std::size_t xref = uscita.size();
  uscita += fmt::format("xref\n0 {}\n0000000000 65535 f \n", oggetti.size() + 1);
  for (std::size_t posizione : posizioni) uscita += fmt::format("{:010} 00000 n \n", posizione);
  uscita +=
      fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", oggetti.size() + 1, xref);
  return uscita;
}

// A stream object: `dizionario` holds the entries beside /Length.
inline std::string flusso(std::string_view dizionario, std::string_view dati) {
  return fmt::format("<< /Length {} {} >>\nstream\n{}\nendstream", dati.size(), dizionario, dati);
}

inline const std::string CARATTERE = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// One page showing `testo` whose page tree lists, after the page, the tree's own root: a loop.
// `immagine`, when given, is a whole image XObject drawn on the page as /Im0.
inline std::string albero_con_anello(std::string_view testo, const std::string& immagine = "") {
  std::string contenuto = fmt::format("BT /F1 12 Tf 72 700 Td ({}) Tj ET", testo);
  if (!immagine.empty()) contenuto += "\nq 500 0 0 100 36 600 cm /Im0 Do Q";
  return pdf_da_oggetti({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
      "/XObject << /Im0 6 0 R >> >> /Contents 4 0 R >>",
      flusso("", contenuto),
      CARATTERE,
      immagine.empty() ? "null" : immagine,
  });
}

// An image XObject of JPEG data.
inline std::string immagine_jpeg(std::uint32_t larghezza, std::uint32_t altezza, std::string_view jpeg) {
  return flusso(fmt::format("/Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /DeviceRGB "
                            "/BitsPerComponent 8 /Filter /DCTDecode",
                            larghezza, altezza),
                jpeg);
}

// `pagine` pages that all draw the same content stream, deflated; `immagine`, when given, is a whole
// image XObject (dictionary and stream) named /Im0 in the pages' shared resources.
inline std::string pagine_con_flusso_condiviso(std::size_t pagine, const std::string& contenuto,
                                               const std::string& immagine = "") {
  // 1 catalog, 2 tree, 3 font, 4 content, 5 resources, 6 image or null, 7… pages.
  std::vector<std::string> oggetti = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "",
      CARATTERE,
      flusso("/Filter /FlateDecode", comprimi(contenuto)),
      immagine.empty() ? "<< /Font << /F1 3 0 R >> >>"
                       : "<< /Font << /F1 3 0 R >> /XObject << /Im0 6 0 R >> >>",
      immagine.empty() ? "null" : immagine,
  };
  std::string figli;
  for (std::size_t i = 0; i < pagine; ++i) {
    figli += fmt::format("{} 0 R ", oggetti.size() + 1);
    oggetti.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 5 0 R /Contents 4 0 R >>");
  }
  oggetti[1] = fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", figli, pagine);
  return pdf_da_oggetti(oggetti);
}

}  // namespace mirvessa::documents::prova
