// Writes the scanned PDFs of tests/data the way ordinary producers lay them out: an A4 page at
// 300 dpi holding the four lines of test text as an image, in the codings and page structures
// that scanners and report libraries use. Run by hand after a change; its output is checked in.
//
//   ocr_genera_scansioni <output directory>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cstdio>
#include <iostream>

#include "scansione_di_prova.h"
#include "senza_perdite_fontconfig.h"

namespace {

using namespace mirvessa::ocr::prova;

// Passed to pdf() for each file written here.
constexpr std::string_view INFO =
    "<< /Title (Scansione di prova) /Producer (Mirvessa test generator, qpdf) >>";
// A text object that sets a font and leading but shows no string: the page has text operators and
// yet no text.
constexpr std::string_view BT_VUOTO = "BT /F1 12 Tf 14.4 TL ET\n";

// Joins the size, taken from the image so that it matches the samples, to the entries that differ
// by coding. The caller's resto has to supply the filter, the colour space and the bits.
std::string intestazione(const ImmagineGrigia& g, std::string_view resto) {
  return "<< /Type /XObject /Subtype /Image /Width " + std::to_string(g.larghezza) + " /Height " +
         std::to_string(g.altezza) + " " + std::string(resto) + " >>";
}

// Adobe CMYK as scanners' PDF drivers write it: inverted samples, marked by the Decode array.
ImmagineDiPagina cmyk_jpeg(const ImmagineGrigia& g) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errori{};
  // The error handler has to be in place before jpeg_create_compress, which may already report
  // through it. The standard one prints the message and exits the process.
  info.err = jpeg_std_error(&errori);
  jpeg_create_compress(&info);
  // A null buffer of length zero makes jpeg_mem_dest allocate its own and enlarge it as needed. It
  // belongs to this function, which frees it at the end.
  unsigned char* memoria = nullptr;
  unsigned long lunghezza = 0;
  jpeg_mem_dest(&info, &memoria, &lunghezza);
  info.image_width = g.larghezza;
  info.image_height = g.altezza;
  info.input_components = 4;
  // Set before jpeg_set_defaults, which chooses the file's colour space from it; CMYK input is
  // stored as CMYK.
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 50, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> riga(std::size_t{g.larghezza} * 4);
  while (info.next_scanline < info.image_height) {
    for (std::uint32_t x = 0; x < g.larghezza; ++x) {
      // Inverted: 255 is no ink. Grey ink goes to K only.
      riga[4 * x] = riga[4 * x + 1] = riga[4 * x + 2] = 255;
      // The grey value is already the inverted K sample: black is 0, which Decode [1 0] turns into
      // full ink, and white is 255, no ink.
      riga[4 * x + 3] = g.pixel[std::size_t{info.next_scanline} * g.larghezza + x];
    }
    JSAMPROW righe[1] = {riga.data()};
    jpeg_write_scanlines(&info, righe, 1);
  }
  // Only after this call are memoria and lunghezza final, so the copy into a string comes later.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string dati(reinterpret_cast<const char*>(memoria), lunghezza);
  std::free(memoria);
  return {intestazione(
              g, "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Decode [1 0 1 0 1 0 1 0] /Filter /DCTDecode"),
          dati};
}

// Sixteen grey levels in an RGB palette, four bits an index.
ImmagineDiPagina indicizzata(const ImmagineGrigia& g) {
  std::string tavolozza;
  // Steps of 17 spread sixteen levels over the full range, from 0 to 15 × 17 = 255. Each level is
  // repeated for R, G and B, which makes a palette of 48 bytes.
  for (int i = 0; i < 16; ++i) tavolozza.append(3, static_cast<char>(i * 17));
  std::string esadecimale;
  // unsigned char keeps levels above 127 from being sign-extended, which would print more than two
  // digits.
  for (unsigned char c : tavolozza) {
    char cifre[3];
    std::snprintf(cifre, sizeof cifre, "%02X", c);
    esadecimale += cifre;
  }
  // Rows start on a byte boundary, so an odd width leaves half a byte unused: 5 pixels take 3
  // bytes.
  const std::size_t per_riga = (g.larghezza + 1) / 2;
  std::string dati(per_riga * g.altezza, '\0');
  for (std::uint32_t y = 0; y < g.altezza; ++y) {
    for (std::uint32_t x = 0; x < g.larghezza; ++x) {
      // Rounds down to a palette level: 200 / 17 gives 11, which is shown as 187.
      const auto indice = static_cast<unsigned char>(g.pixel[std::size_t{y} * g.larghezza + x] / 17);
      // The even pixel goes in the high half and the odd one is added below it: indices 15 and 3
      // make 0xF3.
      dati[y * per_riga + x / 2] =
          static_cast<char>(dati[y * per_riga + x / 2] | (x % 2 == 0 ? indice << 4 : indice));
    }
  }
  return {intestazione(g, "/ColorSpace [/Indexed /DeviceRGB 15 <" + esadecimale +
                              ">] /BitsPerComponent 4 /Filter /FlateDecode"),
          zlib(dati)};
}

// PNG "Up" rows, as PNG data copied into a PDF unchanged.
ImmagineDiPagina predittore(const ImmagineGrigia& g) {
  std::string dati;
  for (std::uint32_t y = 0; y < g.altezza; ++y) {
    // Each row starts with its PNG filter type, and 2 is Up.
    dati += '\x02';
    for (std::uint32_t x = 0; x < g.larghezza; ++x) {
      // The row above the first counts as zeros, so the first row is stored as it is.
      const std::uint8_t sopra = y == 0 ? 0 : g.pixel[std::size_t{y - 1} * g.larghezza + x];
      // The difference wraps modulo 256, as the reader's addition does: 10 under 250 is stored as
      // 16, and 250 + 16 comes back to 10.
      dati += static_cast<char>(static_cast<std::uint8_t>(g.pixel[std::size_t{y} * g.larghezza + x] - sopra));
    }
  }
  return {intestazione(g,
                       "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms "
                       "<< /Predictor 15 /Colors 1 /BitsPerComponent 8 /Columns " +
                           std::to_string(g.larghezza) + " >>"),
          zlib(dati)};
}

// One bit a pixel with 1 for ink, as fax-style scanners store it.
ImmagineDiPagina un_bit(const ImmagineGrigia& g) {
  // Rows are padded to whole bytes: 9 pixels take 2.
  const std::size_t per_riga = (g.larghezza + 7) / 8;
  std::string dati(per_riga * g.altezza, '\0');
  for (std::uint32_t y = 0; y < g.altezza; ++y) {
    for (std::uint32_t x = 0; x < g.larghezza; ++x) {
      // Pixels darker than the middle become ink. The leftmost pixel is the top bit, so x = 9 sets
      // 0x40 in the second byte; padding bits stay 0, which is paper.
      if (g.pixel[std::size_t{y} * g.larghezza + x] < 128)
        dati[y * per_riga + x / 8] = static_cast<char>(dati[y * per_riga + x / 8] | (0x80 >> (x % 8)));
    }
  }
  return {intestazione(g, "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0] /Filter /FlateDecode"),
          zlib(dati)};
}

// Lightness comes from the grey value, with both colour channels near neutral at 0x80. The tests
// use this file to check that the reader refuses the colour space.
ImmagineDiPagina lab(const ImmagineGrigia& g) {
  std::string dati;
  for (std::uint8_t valore : g.pixel) {
    dati += static_cast<char>(valore);
    dati += '\x80';
    dati += '\x80';
  }
  return {intestazione(g,
                       "/ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] >>] /BitsPerComponent 8 /Filter "
                       "/FlateDecode"),
          zlib(dati)};
}

std::vector<std::string> righe(std::string_view testo) {
  std::vector<std::string> elenco;
  std::size_t inizio = 0;
  // With <= a text that ends in a newline yields a last empty line, and an empty text yields one
  // empty line.
  while (inizio <= testo.size()) {
    // min turns npos into the end of the text, so the last line needs no newline.
    const auto fine = std::min(testo.find('\n', inizio), testo.size());
    elenco.emplace_back(testo.substr(inizio, fine - inizio));
    inizio = fine + 1;
  }
  return elenco;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "uso: ocr_genera_scansioni <cartella>\n";
    return 2;
  }
  const std::filesystem::path cartella = argv[1];
  const ImmagineGrigia g = grigia(testo_rgb(TRE_RIGHE));
  const ImmagineDiPagina piana = [&] {
    ImmagineDiPagina i = grigia_flate(testo_rgb(TRE_RIGHE));
    return i;
  }();
  struct Uscita {
    const char* nome;
    PaginaDiProva pagina;
  };
  // The first four files hold the same image and vary the page structure; the next five keep the
  // resources referenced and vary the coding. The last has text lines and no image.
  const Uscita uscite[] = {
      {"scansione_bt_vuoto.pdf", {{piana}, std::string(BT_VUOTO)}},
      {"scansione_risorse_riferite.pdf", {{piana}, std::string(BT_VUOTO), {}, Risorse::Riferite}},
      {"scansione_risorse_ereditate.pdf", {{piana}, std::string(BT_VUOTO), {}, Risorse::Ereditate}},
      {"scansione_in_forma.pdf", {{piana}, std::string(BT_VUOTO), {}, Risorse::InForma}},
      {"scansione_cmyk_jpeg.pdf", {{cmyk_jpeg(g)}, std::string(BT_VUOTO), {}, Risorse::Riferite}},
      {"scansione_indicizzata.pdf", {{indicizzata(g)}, std::string(BT_VUOTO), {}, Risorse::Riferite}},
      {"scansione_predittore.pdf", {{predittore(g)}, std::string(BT_VUOTO), {}, Risorse::Riferite}},
      {"scansione_un_bit.pdf", {{un_bit(g)}, std::string(BT_VUOTO), {}, Risorse::Riferite}},
      {"scansione_lab.pdf", {{lab(g)}, std::string(BT_VUOTO), {}, Risorse::Riferite}},
      {"testo.pdf", {{}, {}, righe(TRE_RIGHE), Risorse::Riferite}},
  };
  for (const Uscita& uscita : uscite) {
    const std::string byte = pdf({uscita.pagina}, INFO);
    scrivi_file(cartella / uscita.nome, byte);
    std::cout << uscita.nome << ": " << byte.size() << " byte\n";
  }
  return 0;
}
