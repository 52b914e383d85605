// The PDF writer: the title, the optional brand mark and the blocks laid out on A4 pages with
// the standard fonts Helvetica and Helvetica-Bold (not embedded, WinAnsiEncoding), one line of
// text at a time. Lengths are counted in characters against a fixed width estimate, so the
// layout needs no font data. Every page's content is one optional-content group "Livello 1".
//
// Geometry is in millimetres from the bottom-left corner of the page, computed in 32-bit floating
// point and written in points with two decimals.
//
// Pure apart from writing the file; safe from any thread (each export owns its document).
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "export/documento.h"

namespace mirvessa::export_ {

namespace pagina_pdf {
inline constexpr float LARGHEZZA_PT = 595.28f;  // A4 portrait
inline constexpr float ALTEZZA_PT = 841.89f;
inline constexpr float MARGINE_SINISTRO_MM = 20;
inline constexpr float PRIMA_RIGA_MM = 277;  // baseline of a page's first line
inline constexpr float FONDO_MM = 20;        // a line needs y − 5.5 ≥ this
inline constexpr float AVANZAMENTO_MM = 5.5f;
inline constexpr float PUNTI_PER_MM = 2.834646f;
inline constexpr float SPAZIO_SOTTO_MARCHIO_MM = 6;
}  // namespace pagina_pdf

enum class Carattere { Normale, Grassetto };  // /F1 Helvetica, /F2 Helvetica-Bold

// The pages being built: the content of each page's layer, as PDF operators. The brand image, if
// any, is drawn by `esporta_pdf` on the first page.
struct DocumentoPdf {
  std::vector<std::string> pagine;
};

// The line cursor of one export.
struct Impaginatore {
  explicit Impaginatore(DocumentoPdf& documento);

  // Opens a new page first when y − 5.5 < 20; writes one text object at (20, y) with the line
  // after `adatta_per_pdf` in WinAnsi bytes; lowers y by 5.5 × max(size / 11, 1).
  void riga(std::string_view linea, float dimensione, Carattere carattere);

  DocumentoPdf& pdf;
  std::size_t pagina = 0;  // index of the current page in pdf.pagine
  float y = pagina_pdf::PRIMA_RIGA_MM;
};

// The words of `testo` (split at runs of White_Space) in lines of at most `massimo` characters
// (Unicode scalar values), words longer than that cut; never empty ([""] for a blank text).
std::vector<std::string> manda_a_capo(std::string_view testo, std::size_t massimo);

// The text with every character the standard fonts cannot show through WinAnsiEncoding replaced
// by "?" (printable ASCII, Latin-1 from U+00A0 and seventeen punctuation marks and symbols stay).
std::string adatta_per_pdf(std::string_view testo);

// Characters per line for a size in points: max(floor(170 / (size × 0.3528 × 0.52)), 10).
std::size_t caratteri_per_riga(float dimensione);

// The PDF writer; reached through `esporta`, which has already refused an empty document.
std::expected<void, ExportError> esporta_pdf(const Documento& documento,
                                             const std::filesystem::path& percorso);

}  // namespace mirvessa::export_
