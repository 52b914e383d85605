/*
 * Checks the PDF export from its text helpers up to the finished file. The first four tests call
 * wrapping, character replacement, line capacity and the page cursor directly, with tables of
 * cases. The fixture tests write a document to a scratch folder, read it back through leggi_pdf
 * and compare the font, size, position and bytes of its lines. Expected positions are points
 * measured from the bottom of the page, millimetres × 72 / 25.4, so 277 mm is 785.20. The last
 * test hands the file to pdfinfo, pdffonts and qpdf, which must be installed, and to
 * documents::load.
 */
#include "export/pdf.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "cartella_di_prova.h"
#include "documents/documento.h"
#include "immagini_di_prova.h"
#include "pdf_letto.h"

namespace mirvessa::export_ {
namespace {

namespace fs = std::filesystem;
using prova::CartellaDiProva;
using prova::leggi_pdf;
using prova::PdfLetto;
using prova::RigaLetta;

// Words are joined by one blank whatever white space parted them, no-break and ideographic spaces
// included. A word longer than the limit starts a line of its own and is cut: 200 letters at 84
// give 84, 84 and 32. A blank text still gives one empty line.
TEST(MandaACapo, Tabella) {
  struct Caso {
    std::string testo;
    std::size_t massimo;
    std::vector<std::string> righe;
  };
  const Caso casi[] = {
      {std::string(200, 'x'), 84, {std::string(84, 'x'), std::string(84, 'x'), std::string(32, 'x')}},
      {"uno  due\ttre", 84, {"uno due tre"}},
      {"", 84, {""}},
      {" \n\u00a0\u3000", 84, {""}},
      {"aa bb cc", 5, {"aa bb", "cc"}},
      {"ab cdefgh", 3, {"ab", "cde", "fgh"}},
      // Characters, not bytes.
      {"\u00e8\u00e8\u00e8\u00e8\u00e8 \u20ac", 2, {"\u00e8\u00e8", "\u00e8\u00e8", "\u00e8", "\u20ac"}},
      {"\u00e8\u00e8\u00e8 \u20ac", 3, {"\u00e8\u00e8\u00e8", "\u20ac"}},
      {"\u00e8 \u20ac", 3, {"\u00e8 \u20ac"}},
      {"riga\r\nsotto\u2028ancora", 84, {"riga sotto ancora"}},
  };
  for (const Caso& caso : casi) EXPECT_EQ(manda_a_capo(caso.testo, caso.massimo), caso.righe) << caso.testo;
}

// The result stays UTF-8; turning it into single bytes comes later in the export. A replaced
// character costs one "?" whatever its length in bytes, controls such as the tab included, and in
// the last row each of the two broken bytes gets its own.
TEST(AdattaPerPdf, Tabella) {
  struct Caso {
    std::string testo;
    std::string atteso;
  };
  const Caso casi[] = {
      {"\u20ac\u00e9\u201c\u201d\u0152\u03b1\U0001F600", "\u20ac\u00e9\u201c\u201d???"},
      {"a\tb\x7f\u0085c", "a?b??c"},
      {"\u00a0\u00ff \u2013\u2014\u2026\u2122\u2030", "\u00a0\u00ff \u2013\u2014\u2026\u2122\u2030"},
      {"\u0160\u017d\u0192\u02c6\u02dc\u0436", "??????"},
      {"rotto \xff\xc3", "rotto ??"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(adatta_per_pdf(caso.testo), caso.atteso) << caso.testo;
}

TEST(CaratteriPerRiga, PerDimensione) {
  // Size times count stays near 925: 16 × 57 = 912 and 11 × 84 = 924. At 100 points that would
  // leave 9, so the 10 pins a lower limit.
  const std::pair<float, std::size_t> casi[] = {{16, 57},    {14, 66}, {12.5f, 74},
                                                {11.5f, 80}, {11, 84}, {100, 10}};
  for (const auto& [dimensione, caratteri] : casi)
    EXPECT_EQ(caratteri_per_riga(dimensione), caratteri) << dimensione;
}

TEST(Impaginatore, SaltoPagina) {
  struct Caso {
    float y;
    float dimensione;
    float y_dopo;        // after the first line
    std::size_t pagine;  // after a second line of 11 points
  };
  // A line lowers y by half a millimetre per point, so 16 points take 8. The first row ends at 18,
  // under the 20 where the second ends, so a large line is not held to that edge by its own
  // advance. At 25 an 11-point line would end at 19.5, so it goes to a new page: 277 − 5.5 =
  // 271.5.
  const Caso casi[] = {
      {26, 16, 18, 2},     // the 16-point line still fits; the next one opens a page
      {25.5f, 11, 20, 2},  // the last line of a page
      {25, 11, 271.5f, 2},
      {100, 9, 94.5f, 1},  // below 11 points the advance stays 5.5 mm
  };
  for (const Caso& caso : casi) {
    DocumentoPdf pdf;
    Impaginatore cursore(pdf);
    cursore.y = caso.y;
    cursore.riga("prima", caso.dimensione, Carattere::Grassetto);
    EXPECT_FLOAT_EQ(cursore.y, caso.y_dopo) << caso.y;
    cursore.riga("seconda", 11, Carattere::Normale);
    EXPECT_EQ(pdf.pagine.size(), caso.pagine) << caso.y;
    // The cursor's page index counts from zero and must point at the last page.
    EXPECT_EQ(cursore.pagina, caso.pagine - 1);
  }
}

class EsportaPdf : public testing::Test {
 protected:
  // EXPECT rather than ASSERT, because gtest's fatal assertions compile only in functions
  // returning void; after a failed export the read still runs.
  PdfLetto scrivi(const Documento& documento) {
    EXPECT_TRUE(esporta(documento, FormatoDocumento::Pdf, file_)) << "esportazione fallita";
    return leggi_pdf(file_);
  }
  static std::vector<RigaLetta> tutte(const PdfLetto& letto) {
    std::vector<RigaLetta> righe;
    for (const auto& pagina : letto.pagine)
      righe.insert(righe.end(), pagina.righe.begin(), pagina.righe.end());
    return righe;
  }

  // Declared before file_, whose initialiser uses it: members are built in declaration order.
  CartellaDiProva cartella_;
  fs::path file_ = cartella_.percorso() / "uscita.pdf";
};

// An empty title keeps its line: 8 mm for 16 points plus a gap of 4, so the paragraph stands at
// 277 − 12 = 265 mm, 751.18 points.
TEST_F(EsportaPdf, PrimaRigaDopoUnTitoloVuoto) {
  const PdfLetto letto = scrivi({"", {Paragrafo{"testo"}}, std::nullopt});
  ASSERT_EQ(letto.pagine.size(), 1u);
  EXPECT_EQ(letto.pagine[0].righe, (std::vector<RigaLetta>{{2, "16", "56.69", "785.20", ""},
                                                           {1, "11", "56.69", "751.18", "testo"}}));
}

TEST_F(EsportaPdf, MarchioSullaPrimaPagina) {
  const PdfLetto letto =
      scrivi(Documento{"Titolo", {Paragrafo{"p"}}, std::nullopt}.con_marchio(prova::png(600, 120)));
  ASSERT_EQ(letto.pagine.size(), 1u);
  // The 600 × 120 mark is drawn 45 × 9 mm, its proportions kept, with its lower edge at 268 mm and
  // so its top at 277. The title then stands at 262 mm, 742.68 points.
  EXPECT_NE(letto.pagine[0].contenuto.find("q 127.56 0 0 25.51 56.69 759.69 cm /Im1 Do Q"), std::string::npos)
      << letto.pagine[0].contenuto;
  ASSERT_FALSE(letto.pagine[0].righe.empty());
  EXPECT_EQ(letto.pagine[0].righe[0].y, "742.68");

  // A mark that does not prepare is left out, and the title stays at the top.
  const PdfLetto senza = scrivi(Documento{"Titolo", {Paragrafo{"p"}}, std::nullopt}.con_marchio("GIF89a"));
  EXPECT_EQ(senza.pagine[0].contenuto.find("/Im1"), std::string::npos);
  EXPECT_EQ(senza.pagine[0].righe[0].y, "785.20");
}

// A one-line paragraph takes 7.5 mm, 5.5 for the line and 2 after it. Starting from 265 mm,
// parola31 stands at 265 − 31 × 7.5 = 32.5; the next would stand at 25, too low for a line, and
// opens page two at its top.
TEST_F(EsportaPdf, QuarantaParagrafiSuDuePagine) {
  Documento documento;
  for (int i = 0; i < 40; ++i) documento.blocchi.push_back(Paragrafo{"parola" + std::to_string(i)});
  const PdfLetto letto = scrivi(documento);
  ASSERT_EQ(letto.pagine.size(), 2u);
  ASSERT_EQ(letto.pagine[0].righe.size(), 1u + 32);  // the title's line and 32 paragraphs
  EXPECT_EQ(letto.pagine[0].righe.back().testo, "parola31");
  EXPECT_EQ(letto.pagine[0].righe.back().y, "92.13");  // 32.5 mm
  EXPECT_EQ(letto.pagine[1].righe[0], (RigaLetta{1, "11", "56.69", "785.20", "parola32"}));
  // Each page's content is the one group of its own, in its resources as /L1.
  for (const auto& pagina : letto.pagine) {
    EXPECT_EQ(pagina.livelli, std::vector<std::string>{"Livello 1"});
    EXPECT_TRUE(pagina.contenuto.starts_with("/OC /L1 BDC\n")) << pagina.contenuto;
    EXPECT_TRUE(pagina.contenuto.ends_with("EMC")) << pagina.contenuto;
  }
  // Both pages use the name /L1, yet the catalogue lists one group per page.
  EXPECT_EQ(letto.gruppi_nel_catalogo, 2u);
}

TEST_F(EsportaPdf, Blocchi) {
  struct Caso {
    Blocco blocco;
    std::vector<RigaLetta> righe;  // after the title's line
  };
  const std::string lunga = "inizio " + std::string(80, 'y');
  // Levels 0 and 9 still get a size, 14 and 11.5. Table lines are 5.5 mm apart; an empty cell
  // leaves one blank between its bars, an empty row keeps its line, and a header of blanks alone
  // is dropped. The list item has 89 characters with its bullet, over the 84 of a line, so the
  // long word moves down, without indentation. The bytes \x95 and \x80 are the bullet and the euro
  // in WinAnsi.
  const Caso casi[] = {
      {Titolo{0, "zero"}, {{2, "14", "56.69", "742.68", "zero"}}},  // 277 − 8 − 4 − 3 mm
      {Titolo{9, "nove"}, {{2, "11.5", "56.69", "742.68", "nove"}}},
      {Titolo{2, "due"}, {{2, "12.5", "56.69", "742.68", "due"}}},
      {Tabella{{"A", "B"}, {{"a", "", "c"}, {}}},
       {{2, "11", "56.69", "751.18", "A | B"},
        {1, "11", "56.69", "735.59", "a | | c"},
        {1, "11", "56.69", "720.00", ""}}},
      {Tabella{{" ", "\u00a0"}, {{"solo"}}}, {{1, "11", "56.69", "751.18", "solo"}}},
      {Elenco{{lunga}},
       {{1, "11", "56.69", "751.18", "\x95 inizio"}, {1, "11", "56.69", "735.59", std::string(80, 'y')}}},
      {Elenco{}, {}},
      {Paragrafo{"a (b) \\ \u20ac"}, {{1, "11", "56.69", "751.18", "a \\(b\\) \\\\ \x80"}}},
  };
  for (const Caso& caso : casi) {
    const PdfLetto letto = scrivi({"T", {caso.blocco}, std::nullopt});
    std::vector<RigaLetta> righe = tutte(letto);
    // Erasing the first element of an empty vector is undefined, so the test must stop here first.
    // The line erased is the title's.
    ASSERT_FALSE(righe.empty());
    righe.erase(righe.begin());
    EXPECT_EQ(righe, caso.righe) << letto.pagine[0].contenuto;
  }
}

// The file as the system's tools and the program's own intake see it.
TEST_F(EsportaPdf, LettoDaiProgrammiEDallIntake) {
  const Documento documento{
      "Relazione \u2014 \u20ac",
      {Titolo{1, "Sintesi"}, Elenco{{"primo", "secondo"}}, Paragrafo{"Un paragrafo è semplice."}},
      std::nullopt};
  ASSERT_TRUE(esporta(documento.con_marchio(prova::png(96, 96)), FormatoDocumento::Pdf, file_));
  const std::string percorso = "'" + file_.string() + "'";

  const auto info = prova::esegui("pdfinfo " + percorso);
  ASSERT_EQ(info.stato, 0) << info.testo;
  for (const char* riga : {R"(\nPDF version: +1\.3\n)", R"(\nPage size: +595\.28 x 841\.89 pts \(A4\)\n)",
                           "(^|\n)Title: +Relazione \u2014 \u20ac\n"}) {
    EXPECT_TRUE(std::regex_search(info.testo, std::regex(riga))) << riga << "\n" << info.testo;
  }

  const auto caratteri = prova::esegui("pdffonts " + percorso);
  ASSERT_EQ(caratteri.stato, 0) << caratteri.testo;
  for (const char* nome : {"Helvetica ", "Helvetica-Bold "}) {
    // The blank after Helvetica keeps the bold face from matching in its place. The three "no"
    // mean not embedded, not a subset and without a Unicode map.
    const std::regex riga(std::string("\n") + nome + R"( *Type 1 +WinAnsi +no +no +no)");
    EXPECT_TRUE(std::regex_search(caratteri.testo, riga)) << nome << "\n" << caratteri.testo;
  }

  // The error stream is joined in so that qpdf's warnings reach the failure message.
  const auto controllo = prova::esegui("qpdf --check " + percorso + " 2>&1");
  EXPECT_EQ(controllo.stato, 0) << controllo.testo;
  EXPECT_NE(controllo.testo.find("No syntax or stream encoding errors found"), std::string::npos)
      << controllo.testo;

  // The bullets must come back as U+2022, though the file holds them as single WinAnsi bytes.
  const auto letto = documents::load(file_);
  ASSERT_TRUE(letto) << letto.error().testo();
  for (const char* riga :
       {"Relazione \u2014 \u20ac", "Sintesi", "\u2022 primo", "\u2022 secondo", "Un paragrafo è semplice."}) {
    EXPECT_NE(letto->text.find(riga), std::string::npos) << riga << "\n" << letto->text;
  }
}

}  // namespace
}  // namespace mirvessa::export_
