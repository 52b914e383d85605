// Text PDFs for measuring and comparing the PDF intake: one page of the PDF per page of a text
// (pages parted by a blank line, as testi_lunghi.py writes its contract), each line set with Pango
// through cairo's PDF surface (embedded font subsets, compressed content streams), as many office
// and browser exports are.
//
//   g++ -std=c++23 -O2 -o pdf_di_testo pdf_di_testo.cpp $(pkg-config --cflags --libs pangocairo)
//   pdf_di_testo TESTO.txt USCITA.pdf [--riquadri]
//
// With --riquadri a black box is filled over the third line of every fifth page after its text
// (text under an opaque box), and a grey one over the fifth line (not opaque enough to hide).
#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double LARGHEZZA = 595;  // A4 in points
constexpr double ALTEZZA = 842;
constexpr double MARGINE = 48;
constexpr double INTERLINEA = 18;

std::vector<std::string> parti(std::string_view testo, std::string_view separatore) {
  std::vector<std::string> risultato;
  for (std::size_t da = 0;;) {
    const std::size_t a = testo.find(separatore, da);
    risultato.emplace_back(testo.substr(da, a == std::string_view::npos ? std::string_view::npos : a - da));
    if (a == std::string_view::npos) break;
    da = a + separatore.size();
  }
  return risultato;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("uso: pdf_di_testo TESTO.txt USCITA.pdf [--riquadri]\n", stderr);
    return 2;
  }
  const bool riquadri = argc > 3 && std::string_view(argv[3]) == "--riquadri";
  std::ifstream ingresso(argv[1], std::ios::binary);
  const std::string testo((std::istreambuf_iterator<char>(ingresso)), std::istreambuf_iterator<char>());

  cairo_surface_t* superficie = cairo_pdf_surface_create(argv[2], LARGHEZZA, ALTEZZA);
  cairo_t* cr = cairo_create(superficie);
  PangoLayout* impaginazione = pango_cairo_create_layout(cr);
  PangoFontDescription* carattere = pango_font_description_from_string("Sans 9");
  pango_layout_set_font_description(impaginazione, carattere);
  pango_layout_set_width(impaginazione, static_cast<int>((LARGHEZZA - 2 * MARGINE) * PANGO_SCALE));
  pango_layout_set_ellipsize(impaginazione, PANGO_ELLIPSIZE_END);

  std::size_t numero = 0;
  for (const std::string& pagina : parti(testo, "\n\n")) {
    ++numero;
    double y = MARGINE;
    for (const std::string& riga : parti(pagina, "\n")) {
      cairo_move_to(cr, MARGINE, y);
      pango_layout_set_text(impaginazione, riga.c_str(), static_cast<int>(riga.size()));
      pango_cairo_show_layout(cr, impaginazione);
      y += INTERLINEA;
    }
    if (riquadri && numero % 5 == 1) {
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_rectangle(cr, MARGINE - 2, MARGINE + 2 * INTERLINEA - 1, 300, INTERLINEA - 2);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
      cairo_rectangle(cr, MARGINE - 2, MARGINE + 4 * INTERLINEA - 1, 300, INTERLINEA - 2);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
    }
    cairo_show_page(cr);
  }
  pango_font_description_free(carattere);
  g_object_unref(impaginazione);
  cairo_destroy(cr);
  cairo_surface_finish(superficie);
  const bool riuscito = cairo_surface_status(superficie) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(superficie);
  if (!riuscito) {
    std::fputs("pdf_di_testo: scrittura del PDF non riuscita\n", stderr);
    return 1;
  }
  return 0;
}
