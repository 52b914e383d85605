// Test images: Italian text with personal data rendered by pango in DejaVu Sans at 300 dpi, and
// PDF files that carry such images written with qpdf. Shared by the engine's tests, the loading
// command's tests, the benchmark and the generator of the checked-in scans.
#pragma once

#include <cairo.h>
#include <leptonica/allheaders.h>
#include <pango/pangocairo.h>
#include <zlib.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "documents/immagini.h"

namespace mirvessa::ocr::prova {

// The value is typed out again inside QUATTRO_RIGHE, as are IBAN and EMAIL, and nothing ties the
// copies together: change one and the other must follow, or a search of the rendered text for the
// constant finds nothing.
inline constexpr std::string_view CODICE_FISCALE = "RSSMRA85T10H501O";
inline constexpr std::string_view IBAN = "IT60X0542811101000000123456";
inline constexpr std::string_view EMAIL = "mario.rossi@esempio.it";

// Line breaks are explicit because the renderer sets no wrapping width: each "\n" starts a line,
// and the longest line decides how wide a page fitted to the text becomes.
inline constexpr std::string_view QUATTRO_RIGHE =
    "Mario Rossi, nato il 10/12/1985 a Roma, codice fiscale RSSMRA85T10H501O,\n"
    "abita in Via Giuseppe Garibaldi 12, 00153 Roma.\n"
    "E-mail mario.rossi@esempio.it, cellulare +39 347 123 4567.\n"
    "IBAN IT60X0542811101000000123456.";

// The scans of the producer-made PDFs: a check letter that cannot pass for a digit, so that an
// exact reading depends on the decoding alone (the engine reads RSSMRA85T10H501O's final O as 0).
inline constexpr std::string_view CODICE_FISCALE_SCANSIONI = "CSTGPP68H05A662K";
// Repeated literally in TRE_RIGHE, which also carries the same IBAN as QUATTRO_RIGHE; keep the
// copies equal.
inline constexpr std::string_view EMAIL_SCANSIONI = "giuseppe.costa@esempio.it";
inline constexpr std::string_view TRE_RIGHE =
    "Giuseppe Costa, nato il 05/06/1968 a Bari, codice fiscale CSTGPP68H05A662K,\n"
    "residente in Corso Vittorio Emanuele 45, 70122 Bari.\n"
    "E-mail giuseppe.costa@esempio.it, IBAN IT60X0542811101000000123456.";

using documents::immagini::ImmagineRgb;

// Grey rows top to bottom, one byte a pixel (0 black, 255 white).
struct ImmagineGrigia {
  // Zero by zero with no pixels is the empty image; otherwise `pixel` holds larghezza × altezza
  // bytes with no padding between rows.
  std::uint32_t larghezza = 0;
  std::uint32_t altezza = 0;
  std::vector<std::uint8_t> pixel;
};

// Drops one reference to the surface. A cairo context holds a reference of its own, so the pixels
// go away only when the last holder lets go.
struct LiberaSuperficie {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Superficie = std::unique_ptr<cairo_surface_t, LiberaSuperficie>;

// `testo` at `punti` points, 300 dpi, black on white, with a margin of 60 pixels; a page of
// `larghezza` × `altezza` pixels when given (the text from its top left), else just the text.
inline Superficie superficie(std::string_view testo, double punti = 11, int larghezza = 0, int altezza = 0) {
  constexpr int MARGINE = 60;
  // The page size depends on the text size, which a layout can give only once it has a cairo
  // context; this one-pixel surface provides it and is never drawn on.
  Superficie misura(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
  cairo_t* cr = cairo_create(misura.get());
  PangoLayout* layout = pango_cairo_create_layout(cr);
  // Turns points into pixels: 11 points become 11 × 300 / 72, about 46 pixels. The layout must
  // then be told that its context changed, or it may go on using measurements made at the old
  // resolution.
  pango_cairo_context_set_resolution(pango_layout_get_context(layout), 300);
  pango_layout_context_changed(layout);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
  // Pango takes whole units of 1/PANGO_SCALE point, so fractional sizes such as 10.5 survive the
  // cast; only what is finer than one unit is cut off.
  pango_font_description_set_size(font, static_cast<int>(punti * PANGO_SCALE));
  pango_layout_set_font_description(layout, font);
  // The layout took its own copy of the description, so this one can be released at once.
  pango_font_description_free(font);
  // The length is passed because a string_view need not end in a NUL.
  pango_layout_set_text(layout, testo.data(), static_cast<int>(testo.size()));
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  // Width and height are fitted independently, each adding the margin on both sides: text 1000
  // pixels wide gives a page of 1120. With a given size nothing is scaled or wrapped, and text
  // beyond the edge is cut off.
  if (larghezza == 0) larghezza = w + 2 * MARGINE;
  if (altezza == 0) altezza = h + 2 * MARGINE;

  Superficie pagina(cairo_image_surface_create(CAIRO_FORMAT_RGB24, larghezza, altezza));
  cairo_t* disegno = cairo_create(pagina.get());
  // A new RGB24 surface starts out black, so the white ground has to be painted before the source
  // turns black for the text.
  cairo_set_source_rgb(disegno, 1, 1, 1);
  cairo_paint(disegno);
  cairo_set_source_rgb(disegno, 0, 0, 0);
  cairo_move_to(disegno, MARGINE, MARGINE);
  // The layout was made for the measuring context; this adapts it to the context it is now drawn
  // with.
  pango_cairo_update_layout(disegno, layout);
  pango_cairo_show_layout(disegno, layout);
  // Completes pending drawing, so that the pixel memory can be read directly, as rgb() does.
  cairo_surface_flush(pagina.get());
  cairo_destroy(disegno);
  g_object_unref(layout);
  cairo_destroy(cr);
  return pagina;
}

// Copies a cairo image surface into packed RGB, three bytes a pixel. The surface must be in a
// 32-bit format such as RGB24, where each pixel is one native-endian integer with red in bits 16
// to 23, green in 8 to 15 and blue in 0 to 7; the top byte is dropped.
inline ImmagineRgb rgb(cairo_surface_t* s) {
  ImmagineRgb immagine;
  immagine.larghezza = static_cast<std::uint32_t>(cairo_image_surface_get_width(s));
  immagine.altezza = static_cast<std::uint32_t>(cairo_image_surface_get_height(s));
  // The stride counts bytes, not pixels, and may include padding, so each row start is computed
  // from it rather than from the width.
  const int passo = cairo_image_surface_get_stride(s);
  const unsigned char* dati = cairo_image_surface_get_data(s);
  for (std::uint32_t y = 0; y < immagine.altezza; ++y) {
    const auto* riga = reinterpret_cast<const std::uint32_t*>(dati + static_cast<std::size_t>(y) * passo);
    for (std::uint32_t x = 0; x < immagine.larghezza; ++x) {
      // The cast keeps the low eight bits after the shift: 0x00FF8000 yields 255, 128, 0.
      immagine.pixel.push_back(static_cast<std::uint8_t>(riga[x] >> 16));
      immagine.pixel.push_back(static_cast<std::uint8_t>(riga[x] >> 8));
      immagine.pixel.push_back(static_cast<std::uint8_t>(riga[x]));
    }
  }
  return immagine;
}

// The temporary surface lives until the end of the full expression, long enough for rgb() to copy
// its pixels.
inline ImmagineRgb testo_rgb(std::string_view testo, double punti = 11) {
  return rgb(superficie(testo, punti).get());
}

// Grey is the plain mean of the three channels, rounded down: 255, 128, 0 gives 383 / 3 = 127. The
// sum is made in int, so it cannot overflow a byte, and an incomplete triple at the end is
// ignored.
inline ImmagineGrigia grigia(const ImmagineRgb& immagine) {
  ImmagineGrigia g{immagine.larghezza, immagine.altezza, {}};
  g.pixel.reserve(immagine.pixel.size() / 3);
  for (std::size_t i = 0; i + 2 < immagine.pixel.size(); i += 3) {
    g.pixel.push_back(
        static_cast<std::uint8_t>((immagine.pixel[i] + immagine.pixel[i + 1] + immagine.pixel[i + 2]) / 3));
  }
  return g;
}

// A TIFF with one page per picture, written by leptonica (deflated RGB pages).
inline std::string tiff(const std::vector<ImmagineRgb>& pagine) {
  PIXA* pixa = pixaCreate(static_cast<l_int32>(pagine.size()));
  for (const ImmagineRgb& pagina : pagine) {
    PIX* pix = pixCreate(static_cast<l_int32>(pagina.larghezza), static_cast<l_int32>(pagina.altezza), 32);
    for (std::uint32_t y = 0; y < pagina.altezza; ++y) {
      for (std::uint32_t x = 0; x < pagina.larghezza; ++x) {
        // Offset of the pixel's red byte, widened before multiplying so that large pages do not
        // overflow 32 bits. In an image 100 wide, x = 5 and y = 2 give 3 × 205 = 615.
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * pagina.larghezza + x);
        pixSetRGBPixel(pix, static_cast<l_int32>(x), static_cast<l_int32>(y), pagina.pixel[i],
                       pagina.pixel[i + 1], pagina.pixel[i + 2]);
      }
    }
    // L_INSERT hands the picture over to the array, so it must not be destroyed here; pixaDestroy
    // releases it with the rest.
    pixaAddPix(pixa, pix, L_INSERT);
  }
  l_uint8* dati = nullptr;
  size_t lunghezza = 0;
  const bool scritto = pixaWriteMemMultipageTiff(&dati, &lunghezza, pixa) == 0;
  // Released before the result is checked, so that the throw leaves no pictures behind.
  pixaDestroy(&pixa);
  if (!scritto) throw std::runtime_error("TIFF non scritto");
  // Leptonica allocated the buffer: its bytes are copied into the string, then it goes back
  // through leptonica's own free function.
  std::string byte(reinterpret_cast<const char*>(dati), lunghezza);
  lept_free(dati);
  return byte;
}

// The first factor is widened to size_t, so the whole product is computed in that type.
inline ImmagineRgb bianca(std::uint32_t larghezza, std::uint32_t altezza) {
  return {larghezza, altezza, std::vector<std::uint8_t>(std::size_t{larghezza} * altezza * 3, 255)};
}

inline void scrivi_file(const std::filesystem::path& percorso, std::string_view byte) {
  std::ofstream uscita(percorso, std::ios::binary);
  uscita.write(byte.data(), static_cast<std::streamsize>(byte.size()));
  if (!uscita) throw std::runtime_error("scrittura del file di prova non riuscita");
}

// Stream-buffer iterators take the bytes unformatted, blanks and line ends included; an empty file
// gives an empty string, a file that cannot be opened throws.
inline std::string leggi_file(const std::filesystem::path& percorso) {
  std::ifstream ingresso(percorso, std::ios::binary);
  if (!ingresso) throw std::runtime_error("file di prova mancante: " + percorso.string());
  return {std::istreambuf_iterator<char>(ingresso), {}};
}

inline void scrivi_png(cairo_surface_t* s, const std::filesystem::path& percorso) {
  if (cairo_surface_write_to_png(s, percorso.c_str()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("PNG di prova non scritto");
}

// Produces the zlib format, header and checksum included, which is what a PDF stream marked
// /FlateDecode holds. A level that zlib does not accept throws like any other failure.
inline std::string zlib(std::string_view dati, int livello = 9) {
  // The worst-case size for this input. compress2 reads it as the room available and overwrites it
  // with the length really used, to which the string is then cut.
  uLongf lunghezza = compressBound(static_cast<uLong>(dati.size()));
  std::string uscita(lunghezza, '\0');
  if (compress2(reinterpret_cast<Bytef*>(uscita.data()), &lunghezza,
                reinterpret_cast<const Bytef*>(dati.data()), static_cast<uLong>(dati.size()),
                livello) != Z_OK)
    throw std::runtime_error("compressione di prova non riuscita");
  uscita.resize(lunghezza);
  return uscita;
}

inline std::string byte_di(const std::vector<std::uint8_t>& pixel) {
  return {reinterpret_cast<const char*>(pixel.data()), pixel.size()};
}

// A JPEG file of the image, through leptonica.
inline std::string jpeg(const ImmagineRgb& immagine, int qualita = 85) {
  PIX* pix = pixCreate(static_cast<l_int32>(immagine.larghezza), static_cast<l_int32>(immagine.altezza), 32);
  for (std::uint32_t y = 0; y < immagine.altezza; ++y) {
    for (std::uint32_t x = 0; x < immagine.larghezza; ++x) {
      const std::size_t i = (std::size_t{y} * immagine.larghezza + x) * 3;
      pixSetRGBPixel(pix, static_cast<l_int32>(x), static_cast<l_int32>(y), immagine.pixel[i],
                     immagine.pixel[i + 1], immagine.pixel[i + 2]);
    }
  }
  l_uint8* dati = nullptr;
  size_t lunghezza = 0;
  // The final 0 asks for a baseline JPEG rather than a progressive one.
  const bool fallito = pixWriteMemJpeg(&dati, &lunghezza, pix, qualita, 0) != 0;
  pixDestroy(&pix);
  if (fallito) throw std::runtime_error("JPEG di prova non scritto");
  std::string byte(reinterpret_cast<const char*>(dati), lunghezza);
  lept_free(dati);
  return byte;
}

// One image XObject: its dictionary in PDF syntax (without /Length) and its stored bytes.
struct ImmagineDiPagina {
  // The filter named here must match the coding of `dati`, which is stored as given. Write "/Width
  // " and "/Height " with one space and a plain number after them, since dimensione() finds them
  // by text search.
  std::string dizionario;
  std::string dati;
};

// Where the page's resource dictionary goes: inside the page, in a separate object the page refers
// to, on the root of the page tree, or nowhere. With InForma the page has its dictionary inside
// it, but the images are listed only in the resources of a form that the page draws.
enum class Risorse : std::uint8_t { Dirette, Riferite, Ereditate, InForma, Nessuna };

// The recipe for one page, turned into PDF objects by pdf(). Several images on a page are drawn at
// the same top left corner, so later ones cover earlier ones.
struct PaginaDiProva {
  std::vector<ImmagineDiPagina> immagini;
  // Content before the images are drawn, e.g. an empty text object.
  std::string prima = {};
  // Text shown with Helvetica, one line per element.
  std::vector<std::string> righe = {};
  Risorse risorse = Risorse::Dirette;
  // A content stream that cannot be decoded.
  bool contenuto_illeggibile = false;
  // Page size in points (A4).
  double larghezza = 595.276;
  // Also the reference for placing images and text, which are measured down from the top edge.
  double altezza = 841.89;
};

// Width and height in points of an image drawn at 300 dpi.
inline std::string disegno(std::string_view nome, std::uint32_t larghezza, std::uint32_t altezza,
                           double alto) {
  // One pixel at 300 dpi is 72 / 300 = 0.24 points, so a scan 2480 pixels wide takes 595.2 points,
  // about the width of A4.
  const double w = larghezza * 72.0 / 300.0;
  const double h = altezza * 72.0 / 300.0;
  // An image fills the unit square, so the matrix stretches it to w by h. PDF counts y from the
  // bottom, hence the subtraction: an image 300 pixels high is 72 points, and on a page 841.89
  // high its lower edge lies at 841.89 - 36 - 72 = 733.89. q and Q keep the matrix from affecting
  // what follows.
  return "q " + std::to_string(w) + " 0 0 " + std::to_string(h) + " 36 " + std::to_string(alto - 36 - h) +
         " cm /" + std::string(nome) + " Do Q\n";
}

// Takes the characters between the key and the next blank or slash: for "Width" in "<< /Width 640
// /Height 480 >>" it skips the slash, the five letters and the space, and returns "640". A missing
// key gives "0", so the caller's number conversion still succeeds and the image is drawn with no
// size.
inline std::string dimensione(const std::string& dizionario, std::string_view chiave) {
  const auto inizio = dizionario.find(std::string("/") + std::string(chiave) + " ");
  if (inizio == std::string::npos) return "0";
  const auto valore = inizio + chiave.size() + 2;
  return dizionario.substr(valore, dizionario.find_first_of(" />", valore) - valore);
}

// A whole PDF file; `info` holds the entries of the document information dictionary in PDF
// syntax (empty: no dictionary).
inline std::string pdf(const std::vector<PaginaDiProva>& pagine, std::string_view info = "") {
  QPDF documento;
  documento.emptyPDF();
  QPDFPageDocumentHelper aiuto(documento);
  // Stays uninitialised unless some page asks for Ereditate. There is one such slot for the whole
  // file: with several such pages, the resources of the last one are kept.
  QPDFObjectHandle ereditate;
  for (const PaginaDiProva& pagina : pagine) {
    QPDFObjectHandle oggetti = QPDFObjectHandle::newDictionary();
    std::string contenuto = pagina.prima;
    for (std::size_t i = 0; i < pagina.immagini.size(); ++i) {
      const ImmagineDiPagina& immagine = pagina.immagini[i];
      QPDFObjectHandle flusso = QPDFObjectHandle::newStream(&documento, immagine.dati);
      // The dictionary describes bytes that are already coded; nothing is compressed here.
      flusso.replaceDict(QPDFObjectHandle::parse(immagine.dizionario));
      const std::string nome = "Im" + std::to_string(i);
      oggetti.replaceKey("/" + nome, documento.makeIndirectObject(flusso));
      const auto larghezza = static_cast<std::uint32_t>(std::stoul(dimensione(immagine.dizionario, "Width")));
      const auto altezza = static_cast<std::uint32_t>(std::stoul(dimensione(immagine.dizionario, "Height")));
      contenuto += disegno(nome, larghezza, altezza, pagina.altezza);
    }
    double y = pagina.altezza - 72;
    for (const std::string& riga : pagina.righe) {
      contenuto += "BT /F1 12 Tf 72 " + std::to_string(y) + " Td (" + riga + ") Tj ET\n";
      y -= 16;
    }
    QPDFObjectHandle risorse = QPDFObjectHandle::newDictionary();
    risorse.replaceKey(
        "/Font", QPDFObjectHandle::parse("<< /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"));
    // The content built so far moves into a form, and the page's own content shrinks to `prima`
    // and the call that draws the form. `prima` therefore runs twice, once on the page and once
    // inside the form. A reader has to follow /Fm0 into its own resources to reach the images.
    if (pagina.risorse == Risorse::InForma) {
      QPDFObjectHandle forma = QPDFObjectHandle::newStream(&documento, contenuto);
      QPDFObjectHandle dizionario_forma = QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Form >>");
      dizionario_forma.replaceKey("/BBox",
                                  QPDFObjectHandle::parse("[0 0 " + std::to_string(pagina.larghezza) + " " +
                                                          std::to_string(pagina.altezza) + "]"));
      QPDFObjectHandle risorse_forma = QPDFObjectHandle::newDictionary();
      risorse_forma.replaceKey("/XObject", oggetti);
      dizionario_forma.replaceKey("/Resources", risorse_forma);
      forma.replaceDict(dizionario_forma);
      QPDFObjectHandle solo_forma = QPDFObjectHandle::newDictionary();
      solo_forma.replaceKey("/Fm0", documento.makeIndirectObject(forma));
      risorse.replaceKey("/XObject", solo_forma);
      contenuto = pagina.prima + "/Fm0 Do\n";
    } else {
      risorse.replaceKey("/XObject", oggetti);
    }
    QPDFObjectHandle flusso_contenuto = QPDFObjectHandle::newStream(&documento, contenuto);
    // Replaces the finished content with plain text labelled as Flate, so the stream exists but
    // inflating it fails. The resources are still attached as usual, so the images remain listed
    // there.
    if (pagina.contenuto_illeggibile) {
      flusso_contenuto.replaceStreamData("questo non è un flusso compresso",
                                         QPDFObjectHandle::newName("/FlateDecode"),
                                         QPDFObjectHandle::newNull());
    }
    QPDFObjectHandle dizionario = QPDFObjectHandle::newDictionary();
    dizionario.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    dizionario.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 " + std::to_string(pagina.larghezza) +
                                                               " " + std::to_string(pagina.altezza) + "]"));
    dizionario.replaceKey("/Contents", flusso_contenuto);
    // With Nessuna the content still names /Im0 and the others, but the page itself has no
    // dictionary to look them up in. Ereditate leaves the page without one too and keeps it for
    // the page tree root, from where it also reaches a Nessuna page in the same file.
    switch (pagina.risorse) {
      case Risorse::Dirette:
      case Risorse::InForma:
        dizionario.replaceKey("/Resources", risorse);
        break;
      case Risorse::Riferite:
        dizionario.replaceKey("/Resources", documento.makeIndirectObject(risorse));
        break;
      case Risorse::Ereditate:
        ereditate = risorse;
        break;
      case Risorse::Nessuna:
        break;
    }
    // False appends after the pages already present, so the file keeps the order of `pagine`.
    aiuto.addPage(QPDFPageObjectHelper(documento.makeIndirectObject(dizionario)), false);
  }
  // Set once the pages are in: adding a page pushes inherited attributes down to the pages.
  if (ereditate.isInitialized()) documento.getRoot().getKey("/Pages").replaceKey("/Resources", ereditate);
  // The information dictionary hangs from the trailer, not from the page tree; the text must parse
  // as one complete PDF object.
  if (!info.empty()) {
    documento.getTrailer().replaceKey(
        "/Info", documento.makeIndirectObject(QPDFObjectHandle::parse(std::string(info))));
  }
  QPDFWriter scrittore(documento);
  scrittore.setOutputMemory();
  // Stored as built: the streams keep the codings the test gave them.
  scrittore.setCompressStreams(false);
  scrittore.setDecodeLevel(qpdf_dl_none);
  // Derives the file identifier from the content instead of the time, so equal input gives equal
  // bytes. Like the other settings, it has to come before write().
  scrittore.setDeterministicID(true);
  scrittore.write();
  auto buffer = scrittore.getBufferSharedPointer();
  // Copies the bytes out, since the buffer is released on return.
  return {reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize()};
}

// An 8-bit grey Flate image of `immagine`.
inline ImmagineDiPagina grigia_flate(const ImmagineRgb& immagine) {
  // One byte a pixel with no row padding, which is the layout that DeviceGray at 8 bits declares.
  const ImmagineGrigia g = grigia(immagine);
  return {"<< /Type /XObject /Subtype /Image /Width " + std::to_string(g.larghezza) + " /Height " +
              std::to_string(g.altezza) +
              " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode >>",
          zlib(byte_di(g.pixel))};
}

// A colour JPEG image of `immagine`.
inline ImmagineDiPagina rgb_jpeg(const ImmagineRgb& immagine) {
  // The stream is a complete JPEG file, as /DCTDecode expects, at the default quality of jpeg().
  // The coding is lossy, so decoded pixels may differ slightly from `immagine`, unlike those of
  // grigia_flate().
  return {"<< /Type /XObject /Subtype /Image /Width " + std::to_string(immagine.larghezza) + " /Height " +
              std::to_string(immagine.altezza) +
              " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode >>",
          jpeg(immagine)};
}

}  // namespace mirvessa::ocr::prova
