/*
 * Reads whole PDFs, either built into the temporary folder or taken from the scans that
 * genera_scansioni.cpp writes. leggi_pagine_pdf returns one result per page, with its counts and
 * its own errors, while leggi_pdf gives a single text or a single error for the document. The
 * tests cover how failures combine into that one answer, that order survives reading on several
 * engines, and that a form containing itself does not trap the walk. Files from the fixture last
 * only as long as the test that wrote them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "motore_di_prova.h"
#include "ocr/motore.h"
#include "scansione_di_prova.h"

namespace mirvessa::ocr {
namespace {

namespace fs = std::filesystem;
using prova::ImmagineDiPagina;
using prova::PaginaDiProva;

// An image dictionary of 8 × 8 pixels. filtri is inserted as written, so it can be one name or an
// array of them; altro replaces the colour space and the bits together.
std::string grigia_piccola(std::string_view filtri,
                           std::string_view altro = "/ColorSpace /DeviceGray /BitsPerComponent 8") {
  return "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 " + std::string(altro) + " /Filter " +
         std::string(filtri) + " >>";
}

// One byte of data is enough, since the tests expect the coding to be refused by its filter name.
const ImmagineDiPagina JBIG2{grigia_piccola("/JBIG2Decode", "/ColorSpace /DeviceGray /BitsPerComponent 1"),
                             "x"};
const ImmagineDiPagina CCITT{grigia_piccola("/CCITTFaxDecode", "/ColorSpace /DeviceGray /BitsPerComponent 1"),
                             "x"};

// Writes the PDFs for a test and removes them afterwards.
class LetturaPdfTest : public testing::Test {
 protected:
  fs::path scrivi(const std::vector<PaginaDiProva>& pagine) {
    // The process id keeps test binaries running side by side apart, and the counter separates the
    // files of one test. The counter restarts with each test, whose predecessor has already
    // removed its files.
    const fs::path percorso = fs::temp_directory_path() / ("mirvessa_ocr_" + std::to_string(::getpid()) +
                                                           "_" + std::to_string(numero_++) + ".pdf");
    prova::scrivi_file(percorso, prova::pdf(pagine));
    scritti_.push_back(percorso);
    return percorso;
  }
  // The fixture is destroyed after each test, even when an ASSERT ended it early, so the files go
  // in both cases.
  ~LetturaPdfTest() override {
    for (const auto& percorso : scritti_) fs::remove(percorso);
  }

 private:
  std::vector<fs::path> scritti_;
  int numero_ = 0;
};

// One readable image makes the document a success, whatever else failed. Otherwise unsupported
// codings win over other failures, and each coding or detail is named once, in the order first
// met: JBIG2, CCITT, JBIG2 gives "JBIG2Decode, CCITTFaxDecode".
TEST_F(LetturaPdfTest, CodificheEFallimenti) {
  const std::string vuota_8x8(64, '\xff');
  const ImmagineDiPagina leggibile{grigia_piccola("/FlateDecode"), prova::zlib(vuota_8x8)};
  // One byte short of the 100 × 50 = 5000 that a grey image needs, and without a colour space in
  // the dictionary.
  const ImmagineDiPagina corta{
      "<< /Type /XObject /Subtype /Image /Width 100 /Height 50 /BitsPerComponent 8 /Filter /FlateDecode >>",
      prova::zlib(std::string(4999, '\xff'))};
  // Good data but no Width or Height, so only the missing size can make it fail.
  const ImmagineDiPagina senza_dimensioni{"<< /Type /XObject /Subtype /Image /Filter /FlateDecode >>",
                                          prova::zlib(vuota_8x8)};
  // The same failure on ten pages still has to name the coding once.
  std::vector<PaginaDiProva> dieci_jbig2(10, PaginaDiProva{{JBIG2}});

  struct Caso {
    const char* nome;
    std::vector<PaginaDiProva> pagine;
    std::string atteso;  // the error message; empty: read, without a message
  };
  const Caso casi[] = {
      {"senza immagini",
       {{{}, {}, {"Solo testo"}}, {}},
       "Questo PDF non contiene né testo né immagini da leggere."},
      {"solo JBIG2",
       {{{JBIG2}}},
       "Le immagini di questo PDF usano una codifica che non so ancora aprire (JBIG2Decode). Riprova "
       "esportando il "
       "documento come immagine, oppure scrivici."},
      {"dieci pagine JBIG2", dieci_jbig2,
       "Le immagini di questo PDF usano una codifica che non so ancora aprire (JBIG2Decode). Riprova "
       "esportando il "
       "documento come immagine, oppure scrivici."},
      {"due codifiche in ordine",
       {{{JBIG2}}, {{CCITT}}, {{JBIG2}}},
       "Le immagini di questo PDF usano una codifica che non so ancora aprire (JBIG2Decode, CCITTFaxDecode). "
       "Riprova esportando il documento come immagine, oppure scrivici."},
      {"bit per componente non validi",
       {{{{grigia_piccola("/FlateDecode", "/ColorSpace /DeviceGray /BitsPerComponent 5"),
           prova::zlib(vuota_8x8)}}}},
       "Le immagini di questo PDF usano una codifica che non so ancora aprire (5 bit per componente). "
       "Riprova "
       "esportando il documento come immagine, oppure scrivici."},
      {"dettagli uniti una volta",
       {{{corta}}, {{senza_dimensioni}}, {{corta}}},
       "Lettura della scansione non riuscita: dati insufficienti: 4999 byte per 100×50; immagine senza "
       "dimensioni"},
      {"le codifiche vincono sui dettagli",
       {{{corta}}, {{JBIG2}}},
       "Le immagini di questo PDF usano una codifica che non so ancora aprire (JBIG2Decode). Riprova "
       "esportando il "
       "documento come immagine, oppure scrivici."},
      {"una pagina leggibile basta", {{{JBIG2}}, {{leggibile}}}, ""},
      {"ASCIIHex sopra Flate si decodifica",
       {{{{grigia_piccola("[/ASCIIHexDecode /FlateDecode]"),
           [&] {
             std::string esadecimale;
             // Filters are undone in the order listed, hexadecimal first, so the data is built the
             // other way round: compressed, then written as digits.
             for (unsigned char c : prova::zlib(vuota_8x8)) {
               constexpr char CIFRE[] = "0123456789ABCDEF";
               esadecimale += CIFRE[c >> 4];
               esadecimale += CIFRE[c & 15];
             }
             // The > marks the end of ASCIIHex data.
             return esadecimale + ">";
           }()}}}},
       ""},
      {"senza filtro, campioni come sono", {{{{grigia_piccola("[]"), std::string(64 * 3, '\xff')}}}}, ""},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    const auto lettura = prova::motore().leggi_pdf(scrivi(caso.pagine));
    if (caso.atteso.empty()) {
      ASSERT_TRUE(lettura.has_value()) << lettura.error().testo();
      // The successful cases hold exactly one readable image each, and it is white: it counts as
      // read but adds no text. The JBIG2 page beside it is not counted.
      EXPECT_EQ(lettura->immagini_lette, 1u);
      EXPECT_EQ(lettura->testo, "");
    } else {
      ASSERT_FALSE(lettura.has_value());
      EXPECT_EQ(lettura.error().testo(), caso.atteso);
    }
  }
}

TEST_F(LetturaPdfTest, FileNonPdf) {
  const fs::path percorso = fs::temp_directory_path() / "mirvessa_ocr_non_pdf.pdf";
  prova::scrivi_file(percorso, "non sono un PDF");
  const auto lettura = prova::motore().leggi_pdf(percorso);
  // Removed before the ASSERT, since this path is not one the fixture cleans up.
  fs::remove(percorso);
  ASSERT_FALSE(lettura.has_value());
  EXPECT_EQ(lettura.error().tipo(), ErroreOcr::Tipo::LetturaFallita);
}

// The unreadable page comes first, so the reading has to go on past a failure to reach the JPEG.
TEST_F(LetturaPdfTest, PagineJpegEIllegibile) {
  const auto riga = prova::testo_rgb(prova::IBAN, 10);
  const auto lettura = prova::motore().leggi_pdf(scrivi({{{JBIG2}}, {{prova::rgb_jpeg(riga)}}}));
  ASSERT_TRUE(lettura.has_value()) << lettura.error().testo();
  EXPECT_EQ(lettura->immagini_lette, 1u);
  EXPECT_NE(lettura->testo.find(prova::IBAN), std::string::npos) << lettura->testo;
}

TEST_F(LetturaPdfTest, PerPagina) {
  const ImmagineDiPagina bianca = prova::grigia_flate(prova::bianca(16, 16));
  // 192 bytes are 8 × 8 × 3, a complete image, so the colour space is the only reason to refuse
  // it.
  const ImmagineDiPagina lab{
      grigia_piccola("/FlateDecode", "/ColorSpace [/Lab << /WhitePoint [1 1 1] >>] /BitsPerComponent 8"),
      prova::zlib(std::string(192, '\x80'))};
  // A page without a Resources entry, which has to be reported as such and still take its place
  // among the results.
  PaginaDiProva senza_risorse{{}};
  senza_risorse.risorse = prova::Risorse::Nessuna;
  const auto pagine =
      prova::motore().leggi_pagine_pdf(scrivi({{{bianca, bianca}}, {{lab, JBIG2}}, senza_risorse}));
  ASSERT_TRUE(pagine.has_value());
  ASSERT_EQ(pagine->size(), 3u);
  // Blank images count as found and as read, although they give no text.
  EXPECT_EQ((*pagine)[0].immagini_trovate, 2u);
  EXPECT_EQ((*pagine)[0].immagini_lette, 2u);
  EXPECT_TRUE((*pagine)[0].errori.empty());
  EXPECT_EQ((*pagine)[1].immagini_lette, 0u);
  // A page keeps its errors in image order, with the Lab failure first. The rule that codings win
  // applies only when pages are merged into one answer.
  EXPECT_EQ((*pagine)[1].errori, (std::vector{ErroreOcr::lettura_fallita("spazio colore non supportato"),
                                              ErroreOcr::codifica_non_supportata("JBIG2Decode")}));
  EXPECT_FALSE((*pagine)[2].risorse_lette);
}

// Read on several engines at once, the pages and the images of a page keep their order.
TEST_F(LetturaPdfTest, PagineInOrdineDaPiuMotori) {
  // Five different lines on four pages, two of them on the second page, so that a swap of pages or
  // of images within a page would show.
  const std::string_view righe[] = {"Mario Rossi", "Giulia Bianchi", "Luca Verdi", "Anna Neri",
                                    "Carla Gialli"};
  const auto scansione = [](std::string_view riga) { return prova::grigia_flate(prova::testo_rgb(riga)); };
  const auto pagine = prova::motore().leggi_pagine_pdf(scrivi({{{scansione(righe[0])}},
                                                               {{scansione(righe[1]), scansione(righe[2])}},
                                                               {{scansione(righe[3])}},
                                                               {{scansione(righe[4])}}}));
  ASSERT_TRUE(pagine.has_value()) << pagine.error().testo();
  ASSERT_EQ(pagine->size(), 4u);
  const std::size_t lette[] = {1, 2, 1, 1};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ((*pagine)[i].immagini_lette, lette[i]);
  // Joins the pages into one text, which is where the order can be checked from end to end.
  const auto lettura = unisci(*pagine);
  ASSERT_TRUE(lettura.has_value());
  std::size_t da = 0;
  for (const std::string_view riga : righe) {
    // Each search starts where the previous match ended, so a line that is present but too early
    // is not found and the test fails.
    const std::size_t trovata = lettura->testo.find(riga, da);
    ASSERT_NE(trovata, std::string::npos) << riga << " dopo il byte " << da << " in " << lettura->testo;
    da = trovata + riga.size();
  }
}

// A form that draws itself: entered once per page, the walk ends.
TEST_F(LetturaPdfTest, FormaCheSiContiene) {
  PaginaDiProva pagina{{prova::grigia_flate(prova::bianca(16, 16))}};
  // Puts the image inside a form, the object that is looked up below as Fm0.
  pagina.risorse = prova::Risorse::InForma;
  const fs::path percorso = scrivi({pagina});
  {
    QPDF documento;
    documento.processFile(percorso.c_str());
    QPDFObjectHandle forma = QPDFPageDocumentHelper(documento)
                                 .getAllPages()
                                 .at(0)
                                 .getObjectHandle()
                                 .getKey("/Resources")
                                 .getKey("/XObject")
                                 .getKey("/Fm0");
    // Lists the form among its own resources under a second name, so a walk that follows resources
    // meets it again inside itself.
    forma.getDict().getKey("/Resources").getKey("/XObject").replaceKey("/Fm1", forma);
    QPDFWriter scrittore(documento, percorso.c_str());
    scrittore.write();
  }
  const auto lettura = prova::motore().leggi_pdf(percorso);
  ASSERT_TRUE(lettura.has_value()) << lettura.error().testo();
  // Exactly one: entering the form a second time would count its image twice.
  EXPECT_EQ(lettura->immagini_lette, 1u);
}

// Scans laid out as producers write them, each read back exactly.
TEST(ScansioniProdotte, LetteEsattamente) {
  // The generated scans that have to be readable; the Lab one is left out and has its own test
  // below.
  const char* file[] = {
      "scansione_bt_vuoto.pdf",   "scansione_risorse_riferite.pdf", "scansione_risorse_ereditate.pdf",
      "scansione_in_forma.pdf",   "scansione_cmyk_jpeg.pdf",        "scansione_indicizzata.pdf",
      "scansione_predittore.pdf", "scansione_un_bit.pdf",
  };
  for (const char* nome : file) {
    SCOPED_TRACE(nome);
    const auto lettura = prova::motore().leggi_pdf(fs::path(MIRVESSA_TEST_DATA_DIR) / nome);
    ASSERT_TRUE(lettura.has_value()) << lettura.error().testo();
    EXPECT_EQ(lettura->immagini_lette, 1u);
    // All three values have to be found in each file, so a layout or coding that loses part of the
    // page fails.
    for (std::string_view valore : {prova::CODICE_FISCALE_SCANSIONI, prova::IBAN, prova::EMAIL_SCANSIONI})
      EXPECT_NE(lettura->testo.find(valore), std::string::npos) << lettura->testo;
  }
}

// The file's only image is refused, so the whole reading fails and its message carries the image's
// detail.
TEST(ScansioniProdotte, LabNonSupportato) {
  const auto lettura = prova::motore().leggi_pdf(fs::path(MIRVESSA_TEST_DATA_DIR) / "scansione_lab.pdf");
  ASSERT_FALSE(lettura.has_value());
  EXPECT_EQ(lettura.error().testo(), "Lettura della scansione non riuscita: spazio colore non supportato");
}

}  // namespace
}  // namespace mirvessa::ocr
